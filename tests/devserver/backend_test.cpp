// The envelope, request decoding, sessions, faults and the process itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "devserver/crypto.h"
#include "devserver/database.h"
#include "tests/devserver/devserver_suite.h"

namespace {

using namespace devserver_test;
using testsupport::FormPart;

// --- Envelope and operations ---

class EnvelopeTest : public DevServerSuite {};

TEST_F(EnvelopeTest, StartUpOperations) {
  HttpSession s;
  Json init = Get(s, OpCode::init_connection, {{"client_version", "1.0"}});
  ASSERT_EQ(Code(init), 0) << init.dump();
  EXPECT_EQ(init["response"]["version"], "1.0");
  EXPECT_EQ(init["response"]["hide_ad"], "0");
  EXPECT_EQ(init["response"]["nas"], "1");
  // The key is left out unless the server is started with --server-address, which a process case
  // further down checks.
  EXPECT_FALSE(init["response"].contains("server_address"));

  Json config = Get(s, OpCode::get_config);
  ASSERT_EQ(Code(config), 0);
  const Json& priority = config["response"]["ad_priority"];
  ASSERT_TRUE(priority.is_object());
  ASSERT_EQ(priority.size(), 2u);
  for (const auto& [network, value] : priority.items()) {
    // The priorities are numbers sent as text, so both the JSON type and the parsing to a 32-bit
    // integer are checked.
    ASSERT_TRUE(value.is_string()) << network;
    EXPECT_TRUE(lumora::ParseInt32(value.get<std::string>())) << network;
  }
}

TEST_F(EnvelopeTest, CountriesAreTextRecordsInOrder) {
  HttpSession s;
  Json r = Get(s, OpCode::get_countries);
  ASSERT_EQ(Code(r), 0);
  const Json& list = r["response"]["countries"];
  ASSERT_TRUE(list.is_array());
  ASSERT_GE(list.size(), 6u);
  for (const auto& c : list)
    for (const char* key : {"id", "title", "mnemo", "code"}) EXPECT_TRUE(c[key].is_string()) << key;
  // Positions matter here, not just content: these entries are looked up by index, so a change in
  // the order of the list fails the case.
  EXPECT_EQ(list[0]["title"], "Россия");
  EXPECT_EQ(list[0]["code"], "+7");
  EXPECT_EQ(list[0]["mnemo"], "ru");
  EXPECT_EQ(list[2]["code"], "+375");
}

TEST_F(EnvelopeTest, HomePageCatalogue) {
  HttpSession s;
  Json r = Get(s, OpCode::home_page);
  ASSERT_EQ(Code(r), 0);
  const Json& home = r["response"];
  ASSERT_TRUE(home["play_categories"].is_array());
  ASSERT_GE(home["play_categories"].size(), 2u);
  ASSERT_TRUE(home["plays"].is_array());
  ASSERT_GE(home["plays"].size(), 3u);
  EXPECT_TRUE(home["my_plays"].empty());  // nobody signed in
  // Collected over the whole list, since the case needs at least one play of each kind but does
  // not care which ones they are.
  bool running = false, finished = false;
  for (const auto& p : home["plays"]) {
    for (const char* key : {"id", "title", "description", "rules", "winner"})
      EXPECT_TRUE(p[key].is_string()) << key;
    EXPECT_TRUE(p["images"].is_array());
    running |= p["finished"] == "0";
    finished |= p["finished"] == "1";
  }
  EXPECT_TRUE(running && finished);

  // A signed-in user sees the plays they are in, locked for registration.
  ASSERT_EQ(Code(LoginDemo(s)), 0);
  // The same session asks again after the sign-in, so the account is the only thing that changed
  // since my_plays was empty.
  Json mine = Get(s, OpCode::home_page)["response"];
  ASSERT_FALSE(mine["my_plays"].empty());
  EXPECT_EQ(mine["my_plays"][0]["allow_register"], "0");
  EXPECT_FALSE(mine["qr_code"].get<std::string>().empty());
}

TEST_F(EnvelopeTest, UnknownOperationsAnswerError1) {
  HttpSession s;
  // Covers a number out of range, zero, a word, an empty value, no query at all and a negative
  // number. They must share one code and one message.
  for (const char* query : {"?op_code=99", "?op_code=0", "?op_code=abc", "?op_code=", "", "?op_code=-1"}) {
    Json r = Body(s.Get(Main() + query));
    EXPECT_EQ(Code(r), 1) << query << ": " << r.dump();
    EXPECT_EQ(r["error"]["message"], "Такой операции нет");
  }
  // A real operation without a handler yet.
  EXPECT_EQ(Code(Get(s, OpCode::get_store_depricated)), 1);
}

TEST_F(EnvelopeTest, NonBackendPathsAreNotFound) {
  // The dot segment leads out of the backend path, so the answer is a plain HTTP 404 and not an
  // error envelope with status 200.
  HttpResult r = testsupport::HttpGet(Main() + "../other");
  EXPECT_EQ(r.status, 404);
}

// --- Request data ---

class RequestDataTest : public DevServerSuite {};

TEST_F(RequestDataTest, GetQueryIsDecodedOnce) {
  HttpSession s;
  // The percent sign is escaped on the way out, so the note travels as 100%2541. One decoding
  // gives back 100%41.
  Get(s, OpCode::check_phone, {{"phone", "+7 999"}, {"note", "100%41"}});
  Json req = LastRequest();
  EXPECT_EQ(req["method"], "GET");
  EXPECT_EQ(req["op"], "check_phone");
  EXPECT_EQ(req["data"]["phone"], "+7 999");
  // The client escaped it once; a second decoding would have made "100A".
  EXPECT_EQ(req["data"]["note"], "100%41");
}

// The client escapes each value and then escapes the form as a whole, so a space travels as %2520.
// The first decoding gives %20 and the second the space.
TEST_F(RequestDataTest, UrlEncodedFormIsDecodedTwice) {
  HttpSession s;
  Json r = Post(s, OpCode::check_phone, {{"phone", kDemoPhone}, {"note", "x y&z=1%"}});
  EXPECT_EQ(r["response"]["is_used"], 1);
  Json req = LastRequest();
  EXPECT_EQ(req["method"], "POST");
  EXPECT_FALSE(req["multipart"].get<bool>());
  EXPECT_EQ(req["data"]["phone"], kDemoPhone);
  EXPECT_EQ(req["data"]["note"], "x y&z=1%");
  // raw keeps the value after the first decoding only, which makes the inner layer of escapes
  // visible next to the finished text in data.
  EXPECT_EQ(req["raw"]["note"], "x%20y%26z%3D1%25");
}

TEST_F(RequestDataTest, MultipartTextAndFileParts) {
  HttpSession s;
  // The length counts the bytes: four escaped ones plus the eight of " picture" make 12. The size
  // check below relies on it.
  std::string jpeg("\xff\xd8\xff\xe0 picture", 12);
  // Text parts named data[...] are escaped like form values and end up in data under the inner
  // name. Parts with a file name go out as raw bytes and are listed in files.
  HttpResult res = s.PostMultipart(BackendGetUrl(Main(), Wire(OpCode::check_phone)),
                                   {FormPart{"data[phone]", testsupport::UriEscape(kDemoPhone), "", ""},
                                    FormPart{"data[title]", testsupport::UriEscape("Моё фото"), "", ""},
                                    FormPart{"photo", jpeg, "user_photo", "image/jpeg"},
                                    FormPart{"extra", "bytes", "extra.dat", "application/octet-stream"}});
  EXPECT_EQ(Body(res)["response"]["is_used"], 1);
  Json req = LastRequest();
  EXPECT_TRUE(req["multipart"].get<bool>());
  // Only the beginning is compared, because the boundary that follows the type is not fixed.
  EXPECT_TRUE(req["content_type"].get<std::string>().starts_with("multipart/form-data"));
  EXPECT_EQ(req["data"]["title"], "Моё фото");
  ASSERT_EQ(req["files"].size(), 2u);
  // Looks the parts up by field name, so the case does not depend on the order in which the server
  // lists them.
  for (const auto& f : req["files"]) {
    if (f["field"] == "photo") {
      EXPECT_EQ(f["file_name"], "user_photo");
      EXPECT_EQ(f["content_type"], "image/jpeg");
      EXPECT_EQ(f["size"], jpeg.size());
    } else {
      EXPECT_EQ(f["field"], "extra");
      EXPECT_EQ(f["file_name"], "extra.dat");
    }
  }
}

TEST_F(RequestDataTest, SecretsAreMaskedInTheRequestListAndLog) {
  HttpSession s;
  const std::string guestId = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
  Post(s, OpCode::login, {{"guest_id", guestId}, {"os", "1"}});
  Post(s, OpCode::login, {{"phone", kDemoPhone}, {"password", kDemoPasswordMd5}, {"os", "1"}});
  // Fetched after both sign-ins, so one copy of the list covers the guest id and the password.
  std::string list = server_->Admin("requests");
  for (const std::string& secret : {guestId, std::string(kDemoPasswordMd5)}) {
    EXPECT_EQ(list.find(secret), std::string::npos) << secret;
    EXPECT_EQ(server_->Output().find(secret), std::string::npos) << secret;
  }
  Json req = LastRequest();
  // LastRequest is the second sign-in. The password shows as a mask while the phone stays
  // readable, so masking goes by field and does not blank the whole request.
  EXPECT_EQ(req["data"]["password"], "***");
  EXPECT_EQ(req["data"]["phone"], kDemoPhone);
}

TEST_F(RequestDataTest, HugeAndOddValuesDoNotBreakTheServer) {
  HttpSession s;
  // Two MiB of digits, 2,097,152 characters: each is fine for a phone, so only the length can be
  // what code 4 refuses.
  std::string huge(2 * 1024 * 1024, '7');
  EXPECT_EQ(Code(Post(s, OpCode::check_phone, {{"phone", huge}})), 4);
  // Nobody is signed in, so the answer is 7 and not a complaint about the oversized name.
  EXPECT_EQ(Code(Post(s, OpCode::set_user_data, {{"first_name", huge}})), 7);
  // Mixes a zero byte, bytes that are not valid UTF-8, an empty key and a key with no closing
  // bracket in one query.
  Json r = Body(s.Get(Main() + "?op_code=8&data[phone]=%00%FF%FE%25&data[]=1&data[x=2"));
  EXPECT_EQ(Code(r), 4);
  // An ordinary request at the end shows that the process survived and still answers.
  EXPECT_EQ(Code(Get(s, OpCode::init_connection)), 0);
}

// --- Sessions and accounts ---

class SessionTest : public DevServerSuite {};

TEST_F(SessionTest, MyInfoNeedsASignedInSession) {
  HttpSession s;
  EXPECT_EQ(Code(Get(s, OpCode::get_my_info)), 7);

  // Posted directly instead of through the helper, because the case needs the response headers as
  // well as the JSON body.
  HttpResult login = s.PostForm(BackendGetUrl(Main(), Wire(OpCode::login)),
                                BackendFormBody({{"phone", kDemoPhone}, {"password", kDemoPasswordMd5}}));
  EXPECT_NE(login.headers.find("LUMORASESS="), std::string::npos);
  EXPECT_NE(login.headers.find("HttpOnly"), std::string::npos);
  Json reply = Body(login)["response"];
  EXPECT_EQ(reply["user_id"], "1");
  EXPECT_EQ(reply["userinfo_required"], "0");
  EXPECT_EQ(reply["premium"], "0");
  EXPECT_TRUE(reply["new_coins_value"].is_number_integer());
  EXPECT_TRUE(reply["my_fio"].is_string());
  EXPECT_TRUE(reply["my_photo"].is_string());

  Json info = Get(s, OpCode::get_my_info);
  ASSERT_EQ(Code(info), 0);
  const Json& me = info["response"];
  EXPECT_EQ(me["first_name"], "%D0%98%D0%B2%D0%B0%D0%BD");  // "Иван", escaped like every display text
  EXPECT_TRUE(me["coins"].is_string());
  // The two replies hold one balance in different types, a number at sign-in and text in the
  // profile, so the number is converted before comparing.
  EXPECT_EQ(me["coins"], std::to_string(reply["new_coins_value"].get<int64_t>()));
  // The sign-in sent this phone as well, but here it comes back escaped, with the plus sign as
  // %2B.
  EXPECT_EQ(me["phone"], "%2B79990000001");
  for (const char* key :
       {"surname", "middle_name", "sex", "birthday", "city_id", "job_id", "hobby_id", "photo_url",
        "plays_count", "subscriptions_count", "subscribers_count", "good_deals_count"})
    EXPECT_TRUE(me[key].is_string()) << key;
  EXPECT_TRUE(me["photos"].is_array());

  // The same session works on the backup port: the client fails over with its cookies.
  EXPECT_EQ(Code(Get(s, OpCode::get_my_info, {}, Backup())), 0);

  EXPECT_EQ(Code(Get(s, OpCode::logout)), 0);
  // The session still sends its old cookie, if it has one, so code 7 shows that the server side of
  // the session has ended.
  EXPECT_EQ(Code(Get(s, OpCode::get_my_info)), 7);
}

TEST_F(SessionTest, SignInReplacesTheSessionToken) {
  auto tokenOf = [](const HttpResult& r) {
    // "LUMORASESS=" is 11 characters long, so the token is the 32 that follow. Without such a
    // cookie the result is empty, and the size checks below stop the case.
    size_t at = r.headers.find("LUMORASESS=");
    return at == std::string::npos ? std::string() : r.headers.substr(at + 11, 32);
  };
  // Sends the cookie by hand and outside the session s, which has only its latest cookie. That is
  // how the old token can still be tried after the second sign-in.
  auto myInfoWith = [&](const std::string& token) {
    return Code(Body(testsupport::HttpGet(BackendGetUrl(Main(), Wire(OpCode::get_my_info)),
                                          {"Cookie: LUMORASESS=" + token})));
  };
  HttpSession s;
  std::string body = BackendFormBody({{"phone", kDemoPhone}, {"password", kDemoPasswordMd5}});
  std::string oldToken = tokenOf(s.PostForm(BackendGetUrl(Main(), Wire(OpCode::login)), body));
  ASSERT_EQ(oldToken.size(), 32u);
  // Proves that the first token worked before it is replaced. Without this, the 7 below could also
  // come from a token that was never valid.
  EXPECT_EQ(myInfoWith(oldToken), 0);
  std::string newToken = tokenOf(s.PostForm(BackendGetUrl(Main(), Wire(OpCode::login)), body));
  ASSERT_EQ(newToken.size(), 32u);
  EXPECT_NE(oldToken, newToken);
  EXPECT_EQ(myInfoWith(oldToken), 7);
  EXPECT_EQ(myInfoWith(newToken), 0);
}

TEST_F(SessionTest, ForgedOrMalformedCookiesAreNoSession) {
  // Covers a token of the right length, one with quotes, an empty one and one that is too long.
  // All get the same 7 as a request without a cookie.
  for (const char* cookie :
       {"LUMORASESS=00000000000000000000000000000000", "LUMORASESS=' OR 1=1 --", "LUMORASESS=",
        "LUMORASESS="
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
    HttpResult r = testsupport::HttpGet(BackendGetUrl(Main(), Wire(OpCode::get_my_info)),
                                        {std::string("Cookie: ") + cookie});
    EXPECT_EQ(Code(Body(r)), 7) << cookie;
  }
}

// --- Fault injection, seen by a libcurl client ---

class FaultTest : public DevServerSuite {};

TEST_F(FaultTest, CloseDropsTheConnectionWithoutAnAnswer) {
  server_->SetFault("init_connection", "close");
  HttpResult r = testsupport::HttpGet(BackendGetUrl(Main(), Wire(OpCode::init_connection)));
  EXPECT_FALSE(r.error.empty());
  // Status 0 means that no HTTP response arrived at all, unlike a failing status such as 500.
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.body.empty());
  // The request is recorded even though its connection was dropped, so a client's attempts can
  // still be seen in the list.
  EXPECT_EQ(LastRequest()["fault"], "close");
  // Other operations are not affected.
  EXPECT_EQ(Code(Body(testsupport::HttpGet(BackendGetUrl(Main(), Wire(OpCode::get_countries))))), 0);
}

TEST_F(FaultTest, Http500AndNotJson) {
  // Two faults on different operations are set together and must each hit only their own.
  server_->SetFault("get_countries", "http500");
  server_->SetFault("get_config", "notjson");
  HttpResult a = testsupport::HttpGet(BackendGetUrl(Main(), Wire(OpCode::get_countries)));
  // The transfer itself worked, so the error text is empty; a client notices this failure only by
  // looking at the status.
  EXPECT_TRUE(a.error.empty());
  EXPECT_EQ(a.status, 500);
  HttpResult b = testsupport::HttpGet(BackendGetUrl(Main(), Wire(OpCode::get_config)));
  EXPECT_EQ(b.status, 200);
  EXPECT_FALSE(b.body.empty());
  // The status is 200 and there is a body, so only parsing reveals the fault. ParseJson reports it
  // with an empty result.
  EXPECT_FALSE(lumora::ParseJson(b.body));
}

TEST_F(FaultTest, ErrorCodeReplacesTheAnswer) {
  // Faults can be set by the operation's number as well as by its name; here the number goes in,
  // and 18 is the code to answer with.
  server_->SetFault(lumora::OpCodeIndex(OpCode::home_page), "error", 18);
  Json r = Body(testsupport::HttpGet(BackendGetUrl(Main(), Wire(OpCode::home_page))));
  EXPECT_EQ(Code(r), 18);
  // The message matches code 18, so the fault produces a full error envelope and not just a
  // number.
  EXPECT_EQ(r["error"]["message"], "Не достаточно монет");
}

TEST_F(FaultTest, DelayHoldsTheAnswerBack) {
  constexpr int kDelayMs = 300;
  // For this kind the value is the delay in milliseconds, and the 1 after it is how many requests
  // it applies to.
  server_->SetFault("get_config", "delay", kDelayMs, 1);
  // The steady clock cannot jump when the system time is set, so the measured span is real.
  auto start = std::chrono::steady_clock::now();
  Json r = Body(testsupport::HttpGet(BackendGetUrl(Main(), Wire(OpCode::get_config))));
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(Code(r), 0);                                    // a delay alone still answers normally
  EXPECT_GE(elapsed, std::chrono::milliseconds(kDelayMs));  // a lower bound only: it never flakes
  EXPECT_EQ(LastRequest()["delay_ms"], kDelayMs);
}

TEST_F(FaultTest, CountExpires) {
  // The last argument is the count: two requests get the fault and the third is answered normally.
  server_->SetFault("get_countries", "http500", 0, 2);
  auto status = [&] {
    return testsupport::HttpGet(BackendGetUrl(Main(), Wire(OpCode::get_countries))).status;
  };
  EXPECT_EQ(status(), 500);
  EXPECT_EQ(status(), 500);
  EXPECT_EQ(status(), 200);
  // A used-up fault leaves the list; it does not stay there with a count of zero.
  EXPECT_EQ(server_->Admin("faults"), "[]");
}

TEST_F(FaultTest, MainOnlyFaultLeavesTheBackupAlone) {
  // The star matches every operation, and the last argument limits the fault to the main port. The
  // same operation then goes to both ports, so the port is the only difference.
  server_->SetFault("*", "close", 0, -1, "main");
  HttpResult onMain = testsupport::HttpGet(BackendGetUrl(Main(), Wire(OpCode::init_connection)));
  EXPECT_FALSE(onMain.error.empty());
  HttpResult onBackup = testsupport::HttpGet(BackendGetUrl(Backup(), Wire(OpCode::init_connection)));
  EXPECT_EQ(Code(Body(onBackup)), 0);
  EXPECT_EQ(LastRequest()["role"], "backup");
  // The admin endpoint is not subject to faults.
  EXPECT_NE(server_->Admin("faults").find("\"where\":\"main\""), std::string::npos);
}

TEST_F(FaultTest, SilentLogoutFaultHitsWire9) {
  server_->SetFault("silent_logout", "error", 5, 1);
  // The number is written out so that the case pins the name silent_logout to operation 9 on the
  // wire.
  EXPECT_EQ(Code(Body(testsupport::HttpGet(Main() + "?op_code=9"))), 5);
  // The count of 1 is spent, so the operation answers normally again, with 0 although nobody is
  // signed in.
  EXPECT_EQ(Code(Body(testsupport::HttpGet(Main() + "?op_code=9"))), 0);
}

TEST_F(FaultTest, BadFaultRequestsAreRefused) {
  // Each query has one thing wrong: an unknown kind, an unknown operation, a delay without a time,
  // an unknown port and no operation.
  for (const char* query :
       {"fault?op=login&kind=melt", "fault?op=nosuch&kind=close", "fault?op=login&kind=delay",
        "fault?op=login&kind=close&where=nowhere", "fault?kind=close"}) {
    auto r = lumora::ParseJson(server_->Admin(query));
    ASSERT_TRUE(r && r->is_object()) << query;
    // The default is true, so a reply without the ok key fails the check and does not pass for a
    // refusal.
    EXPECT_EQ(r->value("ok", true), false) << query;
  }
  // A refused request must not leave a half-made fault that would hit later requests.
  EXPECT_EQ(server_->Admin("faults"), "[]");
}

// --- Command line, persistence and shutdown: each needs its own process ---

TEST(DevServerProcessTest, CommandLineFaultsAndServerAddress) {
  // A fault on the command line reads operation, kind, value and count, so
  // get_countries:error:11:1 answers 11 once. The second call below must then get 0.
  DevServer server(DevServer::Options{
      false, {"--server-address", "http://127.0.0.1:1/backend/", "--fault", "get_countries:error:11:1"}, ""});
  ASSERT_FALSE(server.MainUrl().empty());
  EXPECT_TRUE(server.BackupUrl().empty());
  Json init = Body(testsupport::HttpGet(BackendGetUrl(server.MainUrl(), Wire(OpCode::init_connection))));
  // The address is only handed on in the reply; nothing in this case connects to it.
  EXPECT_EQ(init["response"]["server_address"], "http://127.0.0.1:1/backend/");
  auto countries = [&] {
    return Code(Body(testsupport::HttpGet(BackendGetUrl(server.MainUrl(), Wire(OpCode::get_countries)))));
  };
  EXPECT_EQ(countries(), 11);
  EXPECT_EQ(countries(), 0);
}

TEST(DevServerProcessTest, StateSurvivesARestartAndSecretsAreNotStoredInTheClear) {
  std::string dir = (std::filesystem::temp_directory_path() / "lumora-devserver-test-XXXXXX").string();
  // mkdtemp writes the generated name over the X characters, so it needs the string's own writable
  // buffer and dir holds the final path afterwards.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string password = "254a4a79ca1f096b3712674ad1bdebda";
  const std::string guestId = "cafebabecafebabecafebabecafebabe";
  auto post = [](const DevServer& server, HttpSession& s, OpCode op, const DataList& data) {
    return Code(Body(s.PostForm(BackendGetUrl(server.MainUrl(), Wire(op)), BackendFormBody(data))));
  };
  {
    // The block ends this server before the files are read and before the second one opens the
    // same directory.
    DevServer first(DevServer::Options{false, {}, dir});
    HttpSession s;
    // Stores one secret of each kind, a password digest and a guest id, so both can be searched
    // for in the files.
    ASSERT_EQ(post(first, s, OpCode::register_, {{"phone", "+79165550000"}, {"password", password}}), 0);
    ASSERT_EQ(post(first, s, OpCode::login, {{"guest_id", guestId}}), 0);
  }
  std::string stored;
  // Every stored file, the demo media folder included.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    stored.append(std::istreambuf_iterator<char>(in), {});
  }
  // Also guards the two checks below: if no file had been read, stored would be empty and the
  // secrets would be missing for the wrong reason. The phone is kept without its plus sign.
  EXPECT_NE(stored.find("79165550000"), std::string::npos);  // the data is readable as text...
  EXPECT_EQ(stored.find(password), std::string::npos);       // ...but not the secrets
  EXPECT_EQ(stored.find(guestId), std::string::npos);
  {
    DevServer second(DevServer::Options{false, {}, dir});
    HttpSession s;
    // The password still works though it is not in the files as sent, so the sign-in is checked
    // against a value derived from it.
    EXPECT_EQ(post(second, s, OpCode::login, {{"phone", "+79165550000"}, {"password", password}}), 0);
    // Demo data is seeded once, not again on every start.
    Json countries = Body(s.Get(BackendGetUrl(second.MainUrl(), Wire(OpCode::get_countries))));
    EXPECT_EQ(countries["response"]["countries"].size(), 6u);
  }
  std::filesystem::remove_all(dir);
}

TEST(DevServerProcessTest, DataDirectoryOfAnOlderVersionGetsTheNewColumns) {
  std::string dir = (std::filesystem::temp_directory_path() / "lumora-devserver-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  {
    // Builds the old layout by hand, under the file name the server opens. The block closes the
    // database before the server starts on it.
    lumora::devserver::Database db(std::filesystem::path(dir) / "devserver.db");
    db.ExecFixed(
        "CREATE TABLE users(id INTEGER PRIMARY KEY AUTOINCREMENT, phone TEXT UNIQUE, email TEXT UNIQUE, "
        "guest_key TEXT UNIQUE, country_id TEXT NOT NULL DEFAULT '', password_salt TEXT NOT NULL DEFAULT '', "
        "password_hash TEXT NOT NULL DEFAULT '', first_name TEXT NOT NULL DEFAULT '', surname TEXT NOT NULL "
        "DEFAULT '', "
        "middle_name TEXT NOT NULL DEFAULT '', sex TEXT NOT NULL DEFAULT '', birthday TEXT NOT NULL DEFAULT "
        "'', "
        "city_id TEXT NOT NULL DEFAULT '', job_id TEXT NOT NULL DEFAULT '', hobby_id TEXT NOT NULL DEFAULT "
        "'', "
        "instagram TEXT NOT NULL DEFAULT '', photo_url TEXT NOT NULL DEFAULT '', coins INTEGER NOT NULL "
        "DEFAULT 0, "
        "premium INTEGER NOT NULL DEFAULT 0, guest INTEGER NOT NULL DEFAULT 0, os TEXT NOT NULL DEFAULT '', "
        "created_at INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE sms_codes(phone TEXT PRIMARY KEY, purpose TEXT NOT NULL, code_salt TEXT NOT NULL, "
        "code_hash TEXT NOT NULL, created_at INTEGER NOT NULL);");
    // The row holds the salt "ab" and a hash made with the server's own SaltedHash, so the
    // ordinary sign-in can match it. The phone is stored without the plus sign that the client
    // sends.
    auto st =
        db.Prepare("INSERT INTO users(phone, password_salt, password_hash, coins) VALUES(?, 'ab', ?, 7)");
    st.Bind(1, "79995550000").Bind(2, lumora::devserver::SaltedHash("ab", kOtherPasswordMd5));
    st.Run();
    // Marks the demo user as seeded although no such row was inserted. If the server repeated
    // finished seeds, the demo sign-in at the end would succeed instead of answering 3.
    db.SetMeta("seeded:demo_user", "1");
  }
  {
    DevServer server(DevServer::Options{false, {}, dir});
    HttpSession s;
    auto post = [&](OpCode op, const DataList& data) {
      return Body(s.PostForm(BackendGetUrl(server.MainUrl(), Wire(op)), BackendFormBody(data)));
    };
    Json login = post(OpCode::login, {{"phone", "+79995550000"}, {"password", kOtherPasswordMd5}});
    ASSERT_EQ(Code(login), 0) << login.dump() << server.Output();
    // The 7 coins come from the row inserted by hand, so adding the columns kept the old values.
    EXPECT_EQ(login["response"]["new_coins_value"], 7);
    EXPECT_EQ(Code(Body(s.Get(BackendGetUrl(server.MainUrl(), Wire(OpCode::get_notifications))))), 0);
    ASSERT_EQ(Code(Body(s.Get(BackendGetUrl(server.MainUrl(), Wire(OpCode::logout))))), 0);
    // Writes a code on a database whose sms_codes table began in the old layout, so that table has
    // to be brought up to date as well as users.
    EXPECT_EQ(Code(post(OpCode::get_password_recovery_code, {{"phone", "+79995550000"}})), 0);
    // Seeds added since were applied; the ones already done were not repeated.
    EXPECT_EQ(Code(post(OpCode::login, {{"phone", kPremiumPhone}, {"password", kDemoPasswordMd5}})), 0);
    // Code 3 is the expected answer here: the marker said that this account had been seeded, so
    // the server did not create it.
    EXPECT_EQ(Code(post(OpCode::login, {{"phone", kDemoPhone}, {"password", kDemoPasswordMd5}})), 3);
  }
  std::filesystem::remove_all(dir);
}

TEST(DevServerProcessTest, DemoPasswordIsASetting) {
  // Opens a new session on each call, so no sign-in can profit from an earlier one.
  auto login = [](const DevServer& server, const std::string& digest) {
    HttpSession s;
    return Code(Body(s.PostForm(BackendGetUrl(server.MainUrl(), Wire(OpCode::login)),
                                BackendFormBody({{"phone", kDemoPhone}, {"password", digest}}))));
  };
  DevServer other(DevServer::Options{false, {"--demo-password", "другой пароль"}, ""});
  EXPECT_EQ(login(other, kDemoPasswordMd5), 3);
  // The option takes the password as plain text, while clients send its MD5 digest, so the digest
  // is computed here.
  EXPECT_EQ(login(other, lumora::devserver::Md5Hex("другой пароль")), 0);
  DevServer none(DevServer::Options{false, {"--demo-password", ""}, ""});
  EXPECT_EQ(login(none, kDemoPasswordMd5), 3);
  HttpSession s;
  Json used = Body(s.Get(BackendGetUrl(none.MainUrl(), Wire(OpCode::check_phone), {{"phone", kDemoPhone}})));
  // Tells a missing account from a wrong password, which both give 3 at sign-in: is_used 0 means
  // that no account has the demo phone.
  EXPECT_EQ(used["response"]["is_used"], 0);
}

TEST(DevServerProcessTest, SigtermStopsCleanlyEvenDuringADelay) {
  // Delays every operation by 600000 ms, which is ten minutes, so a shutdown that waited for the
  // request would hang the case visibly.
  DevServer server(DevServer::Options{true, {"--fault", "*:delay:600000"}, ""});
  ASSERT_GT(server.Pid(), 0);
  EXPECT_TRUE(server.Output().starts_with("lumora-devserver main http://127.0.0.1:"));
  // A request held in a ten-minute delay must not hold up the shutdown.
  std::thread client([&] { testsupport::HttpGet(BackendGetUrl(server.MainUrl(), 1)); });
  // Waits up to 1000 times 10 ms, about 10 seconds, for the console to report the delay. The
  // signal must not go out before the request is really being held.
  for (int i = 0; i < 1000 && server.Output().find("[DELAY]") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(server.Output().find("[DELAY]"), std::string::npos);
  ASSERT_EQ(kill(server.Pid(), SIGTERM), 0);
  int status = 0;
  // Blocks until the process has ended and collects its status. The pid is compared because
  // waitpid returns -1 on failure, and status would then mean nothing.
  ASSERT_EQ(waitpid(server.Pid(), &status, 0), server.Pid());
  // True only when the process left by itself; death by the signal would make it false. The exit
  // status below is valid only in the first case.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The held request ends together with the server process, so the join does not wait out the ten
  // minutes. A thread must be joined before its object is destroyed.
  client.join();
}

}  // namespace
