/*
 * Checks the recorder that logs network traffic, from live requests down to the exported archive.
 * The fixture switches a recorder on while requests run over a fake transport, so the tests can
 * compare its entries with the way each transfer ended. The later tests feed a recorder or an
 * entry directly to check size limits, curl command lines, download kinds and the archive file.
 * Entries refer to each other by id, and those links, like the masked secrets, must come out the
 * same in the archive.
 */
#include "core/net_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/uri.h"
#include "request_fixture.h"

namespace lumora {
namespace {

// The request path over a fake transport with the recorder on.
class NetRecorderPath : public test::RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    // The active recorder is global state holding a plain pointer to a fixture member, so TearDown
    // clears it before the member goes away.
    NetRecorder::SetActive(&recorder);
  }
  void TearDown() override {
    NetRecorder::SetActive(nullptr);
    RequestFixture::TearDown();
  }
  // Goes straight to Server with empty callbacks and no request component, so a failure is not
  // retried by a component.
  void Send(OpCode op, RequestType type, DataMap data = {}) {
    Server::MakeRequest(type, Server::RequestData(
                                  type, op, std::move(data), [](OpCode, Server::Reply) {},
                                  [](OpCode, const Json&) {}, [](OpCode) {}));
  }
  const NetEntry& Entry(size_t i) const { return recorder.Entries().at(i); }

  NetRecorder recorder;
};

// One logical request becomes three transfers: the main host fails, the backup fails, and the
// delayed retry succeeds on the main host again. The frames between them let the next transfer go
// out.
TEST_F(NetRecorderPath, FailOverAndQuietRetryNameWhatTheyRepeat) {
  auto& probe = Add<test::ProbeRequest>("Probe");
  probe.needPreloder = false;
  probe.MakeRequest(RequestType::GET, OpCode::get_config, {});
  http.Fail(Only());  // main: no connection
  Frame();
  http.Fail(Only());  // backup too: the component retries quietly a second later
  Frame();
  // The extra 0.1 s carries the clock safely past the retry delay.
  Wait(BaseRequest::kRetryDelaySeconds + 0.1);
  Ok(Only());

  ASSERT_EQ(recorder.Entries().size(), 3u);
  struct Want {
    NetHost host;
    // Ids start at 1, so 0 means the entry repeats nothing.
    uint64_t failoverOf, retryOf;
    NetEnd end;
  };
  // The second entry is the fail-over of 1. The third is a retry of 1, the first transfer of the
  // failed attempt, and not of the backup transfer 2.
  const Want want[] = {{NetHost::Main, 0, 0, NetEnd::Failed},
                       {NetHost::Backup, 1, 0, NetEnd::Failed},
                       {NetHost::Main, 0, 1, NetEnd::Reply}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Entry(i).id, i + 1);
    EXPECT_EQ(Entry(i).opName, "get_config");
    EXPECT_EQ(Entry(i).opCode, 35);
    EXPECT_EQ(Entry(i).host, want[i].host);
    EXPECT_EQ(Entry(i).failoverOf, want[i].failoverOf);
    EXPECT_EQ(Entry(i).retryOf, want[i].retryOf);
    EXPECT_EQ(Entry(i).end, want[i].end);
  }
  EXPECT_EQ(Entry(0).error, "Couldn't connect to server");

  // The archive carries the same links.
  Json har = HarDocument(recorder.Entries(), "1.0");
  const Json& entries = har["log"]["entries"];
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1]["_lumora"]["failoverOf"], 1);
  // A link of 0 is written to the archive as null.
  EXPECT_TRUE(entries[1]["_lumora"]["retryOf"].is_null());
  EXPECT_EQ(entries[2]["_lumora"]["retryOf"], 1);
  EXPECT_EQ(entries[2]["_lumora"]["op"], "get_config");
  EXPECT_EQ(entries[2]["_lumora"]["opCode"], 35);
  EXPECT_EQ(entries[1]["_lumora"]["host"], "backup");
}

TEST_F(NetRecorderPath, EveryWayATransferEnds) {
  struct Case {
    const char* name;
    engine::HttpResponse response;
    NetEnd end;
    long status;
  };
  engine::HttpResponse timedOut{false, 0, "", "Operation timed out"};
  // Without this flag the response looks like a lost connection: not ok, status 0. The flag is
  // what separates Timeout from Failed.
  timedOut.timedOut = true;
  engine::HttpResponse timed{true, 200, R"({"result":1,"response":{}})", ""};
  timed.firstByteMs = 4;
  timed.totalMs = 9;
  const Case cases[] = {
      {"reply", timed, NetEnd::Reply, 200},
      {"http error", {false, 500, "Internal Server Error", "HTTP 500"}, NetEnd::HttpError, 500},
      {"time-out", timedOut, NetEnd::Timeout, 0},
      {"no connection", {false, 0, "", "Couldn't connect to server"}, NetEnd::Failed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts empty, so Entry(0) belongs to the current case.
    recorder.Clear();
    server->usingBackupSever = true;  // a failure then ends the request instead of failing over
    Send(OpCode::get_config, RequestType::GET);
    http.Finish(Only(), c.response);
    Frame();
    ASSERT_EQ(recorder.Entries().size(), 1u);
    EXPECT_EQ(Entry(0).end, c.end);
    EXPECT_EQ(Entry(0).status, c.status);
    EXPECT_EQ(Entry(0).replySize, c.response.body.size());
  }
  // Timings come from the transport when it has them.
  recorder.Clear();
  Send(OpCode::get_config, RequestType::GET);
  http.Finish(Only(), timed);
  Frame();
  EXPECT_EQ(Entry(0).firstByteMs, 4);
  EXPECT_EQ(Entry(0).totalMs, 9);
  const Json t = HarDocument(recorder.Entries(), "1.0")["log"]["entries"][0]["timings"];
  EXPECT_EQ(t["wait"], 4.0);
  // Receive time is the total minus the wait for the first byte: 9 - 4 = 5.
  EXPECT_EQ(t["receive"], 5.0);

  // A Server switched off cancels what it has in flight.
  recorder.Clear();
  Send(OpCode::get_config, RequestType::GET);
  // No frame follows: the entry has to be closed as cancelled by the time SetActive returns.
  server->GetNode().SetActive(false);
  ASSERT_EQ(recorder.Entries().size(), 1u);
  EXPECT_EQ(Entry(0).end, NetEnd::Cancelled);
  EXPECT_EQ(Entry(0).component, "Server");
}

// Secrets enter by three routes: form fields, query parameters and the reply body. All entries,
// curl lines and the archive are joined into one text, so a leak through any of them is found by a
// single search.
TEST_F(NetRecorderPath, SecretsNeverReachAnEntryTheCurlLineOrTheArchive) {
  DataMap form;
  form.Set("phone", EscapeDataString("79990000001"));
  form.Set("password", EscapeDataString("hunter22"));
  form.Set("guest_id", EscapeDataString("guest-4f1e"));
  form.Set("code", EscapeDataString("5531"));
  Send(OpCode::login, RequestType::POST, form);
  Ok(Only(), R"({"user_id":"7","token":"tok-9a9a","my_fio":"Анна"})");
  DataMap query;
  query.Set("token", EscapeDataString("tok-9a9a"));
  query.Set("id", "12");
  Send(OpCode::get_play_info, RequestType::GET, query);
  Ok(Only());

  std::string everything = HarDocument(recorder.Entries(), "1.0").dump();
  for (const auto& e : recorder.Entries()) everything += CurlCommand(e) + e.url + e.body;
  for (const char* secret : {"hunter22", "guest-4f1e", "5531", "tok-9a9a"})
    EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
  // What is no secret stays readable.
  for (const char* plain : {"79990000001", "data[id]=12", "Анна", "user_id"})
    EXPECT_NE(everything.find(plain), std::string::npos) << plain;
  // Masking replaces the value but keeps the field and its place: password was set second, so it
  // sits at index 1.
  EXPECT_EQ(Entry(0).form.at(1), (std::pair<std::string, std::string>{"data[password]", "***"}));
}

// With no active recorder the same fail-over must still work and deliver exactly one response to
// the component.
TEST_F(NetRecorderPath, OffRecordsNothing) {
  NetRecorder::SetActive(nullptr);
  auto& probe = Add<test::ProbeRequest>("Probe");
  probe.needPreloder = false;
  probe.MakeRequest(RequestType::GET, OpCode::get_config, {});
  http.Fail(Only());
  Frame();
  Ok(Only());
  EXPECT_TRUE(recorder.Entries().empty());
  EXPECT_EQ(probe.responds.size(), 1u);
}

TEST(NetRecorder, LongRepliesAreCutButTheirSizeIsKept) {
  // Four replies of 1000 characters against room for three entries of 100: entry 1 is dropped, and
  // entries 2 to 4 keep 100 characters each along with the real size.
  NetRecorder recorder({.maxEntries = 3, .maxBody = 100});
  engine::HttpRequest req;
  req.url = "http://main/backend/?op_code=35";
  for (int i = 0; i < 4; ++i) {
    auto id = recorder.BeginRequest(OpCode::get_config, req, NetHost::Main, 0, 0);
    recorder.Finish(id, {true, 200, std::string(1000, 'x'), ""});
  }
  // The oldest went first; ids stay those of the run.
  ASSERT_EQ(recorder.Entries().size(), 3u);
  EXPECT_EQ(recorder.Entries().front().id, 2u);
  EXPECT_EQ(recorder.Find(1), nullptr);
  const NetEntry* e = recorder.Find(4);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->body.size(), 100u);
  EXPECT_TRUE(e->bodyCut);
  EXPECT_EQ(e->replySize, 1000u);
  const Json content = HarDocument(recorder.Entries(), "1.0")["log"]["entries"][2]["response"]["content"];
  EXPECT_EQ(content["size"], 1000);
  EXPECT_EQ(content["text"].get<std::string>().size(), 100u);
}

TEST(NetRecorder, CurlCommandsAndDownloadKinds) {
  NetEntry get;
  get.method = "GET";
  get.url = "http://main/backend/?op_code=10&data[id]=1";
  NetEntry form;
  form.method = "POST";
  form.url = "http://main/backend/?op_code=2";
  // The quote in "it's" has to survive the shell: the command closes the quoted text, adds an
  // escaped quote and opens it again.
  form.form = {{"data[phone]", "7999"}, {"data[name]", "it's"}, {"data[password]", "***"}};
  // Copies the method and URL; having a file is what turns the command from --data-urlencode to
  // -F.
  NetEntry multipart = form;
  multipart.form = {{"data[id]", "1"}};
  multipart.files = {{"photo", "user_photo", "image/jpeg", 10}};
  struct Case {
    const NetEntry& entry;
    const char* command;
  } cases[] = {
      {get, "curl 'http://main/backend/?op_code=10&data[id]=1'"},
      {form,
       "curl --data-urlencode 'data[phone]=7999' --data-urlencode 'data[name]=it'\\''s' "
       "--data-urlencode 'data[password]=***' 'http://main/backend/?op_code=2'"},
      {multipart,
       "curl -F 'data[id]=1' -F 'photo=@user_photo;type=image/jpeg' 'http://main/backend/?op_code=2'"},
  };
  for (const auto& c : cases) EXPECT_EQ(CurlCommand(c.entry), c.command);

  // The extension decides, whatever its case and ignoring the query, so "ad.MP4?t=1" is a video.
  // An address without an extension counts as a picture.
  for (auto [url, kind] : {std::pair{"http://h/media/play1.jpg", NetKind::Picture},
                           std::pair{"http://h/media/ad.MP4?t=1", NetKind::Video},
                           std::pair{"http://h/avatar", NetKind::Picture}})
    EXPECT_EQ(DownloadKindOf(url), kind) << url;
}

// A missing file reads as empty text, so callers must check the result before using it.
std::optional<Json> ReadJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return ParseJson(s.str());
}

TEST(HarFile, AKilledRunStillLeavesACompleteArchive) {
  auto dir = std::filesystem::temp_directory_path() /
             ("lumora-har-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "run.har";
  // Declared outside the block because har writes the recorder's entries once more when it is
  // destroyed.
  NetRecorder recorder;
  engine::HttpRequest req;
  req.url = "http://main/backend/?op_code=35";
  {
    HarFile har(path.string(), recorder, "1.0", 0);
    // There from the start, before any transfer.
    auto first = ReadJson(path);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["log"]["entries"].size(), 0u);

    // Written in the background while the run goes on: no exit needed to read it.
    auto awaitFile = [&](auto done) {
      std::optional<Json> seen;
      for (int i = 0; i < 200; ++i) {
        seen = ReadJson(path);
        if (seen && done(*seen)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return seen;
    };
    auto id = recorder.BeginRequest(OpCode::get_config, req, NetHost::Main, 0, 0);
    har.Poll();
    auto seen = awaitFile([](const Json& j) { return j["log"]["entries"].size() == 1; });
    ASSERT_TRUE(seen);
    EXPECT_EQ((*seen)["log"]["entries"].size(), 1u);
    EXPECT_EQ((*seen)["log"]["creator"]["name"], "Lumora");
    EXPECT_EQ((*seen)["log"]["entries"][0]["_lumora"]["outcome"], "pending");
    // The entry that was in flight is written again once it has ended.
    recorder.Finish(id, {true, 200, "{}", ""});
    har.Poll();
    seen = awaitFile([](const Json& j) { return j["log"]["entries"][0]["_lumora"]["outcome"] == "reply"; });
    ASSERT_TRUE(seen);
    EXPECT_EQ((*seen)["log"]["entries"][0]["response"]["status"], 200);

    recorder.BeginRequest(OpCode::login, req, NetHost::Main, 0, 0);  // not polled: the exit writes it
  }
  // har is gone by now, so this is the final content: the finished entry and the one that was
  // never polled.
  auto last = ReadJson(path);
  ASSERT_TRUE(last);
  EXPECT_EQ((*last)["log"]["entries"].size(), 2u);
  // The temporary file used for writing must not stay behind next to the archive.
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

  // A folder that is not there: told, not thrown.
  std::string error;
  EXPECT_FALSE(WriteFileAtomically((dir / "missing" / "x.har").string(), "{}", &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lumora
