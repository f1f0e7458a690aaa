/*
 * Checks what the inspector layer shows of recorded network transfers, by walking its nodes by
 * path and tapping its buttons as a user would. Transfers reach the recorder either through a
 * Server on a fake transport or straight from the test through begin and finish calls. Frames are
 * run between a change and the look at the list. The last test needs no scene: it checks how the
 * command-line flags fill the config.
 */
#include "netmonitor/network_overlay.h"

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/server.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "tests/core/fake_http.h"
#include "tests/ui/widget_fixture.h"
#include "ui/theme.h"

namespace lumora {
namespace {

// The layer over a scene with a Server on a fake transport and the app's recorder installed.
class Inspector : public test::WidgetFixture {
 protected:
  // The recorder is installed and active before the Server exists, so the first transfer is
  // already recorded. Main and backup addresses alternate, which makes the backup the next address
  // after a failed first attempt.
  Inspector() {
    NetRecorder::Install(&recorder);
    NetRecorder::SetActive(&recorder);
    server = &scene.Root().CreateChild("Server").AddComponent<Server>(
        http, Server::Urls{"http://main/backend/", "http://backup/backend/", "http://main/backend/",
                           "http://backup/backend/"});
    overlay = &InspectorOverlay::Build(scene.Root(), ui::DefaultTheme());
    overlay->setClipboard = [this](const std::string& text) { clipboard = text; };
  }
  // The scene with its Server goes first, while the recorder is still installed. The two global
  // pointers must then be cleared, since the recorder is a member that dies right after this body
  // and the next test would otherwise find a dangling one.
  ~Inspector() override {
    scene.Clear();
    NetRecorder::SetActive(nullptr);
    NetRecorder::Install(nullptr);
  }
  void Send(OpCode op, DataMap data = {}) {
    Server::MakeRequest(RequestType::GET,
                        Server::RequestData(
                            RequestType::GET, op, std::move(data), [](OpCode, Server::Reply) {},
                            [](OpCode, const Json&) {}, [](OpCode) {}));
  }
  // Reports a missing path without stopping and falls back to the root, because a fatal assertion
  // can't be used in a function that returns a value.
  engine::Node& At(const std::string& path) {
    engine::Node* n = scene.Root().Find(path);
    EXPECT_NE(n, nullptr) << path;
    return n ? *n : scene.Root();
  }
  std::string Text(const std::string& path) {
    auto* l = At(path).GetComponent<engine::Label>();
    return l ? l->GetText() : "<no label>";
  }
  void Tap(const std::string& path) {
    std::string why;
    ASSERT_TRUE(events.Tap(At(path), &why)) << why;
    Frames(2);
  }

  NetRecorder recorder;
  test::FakeHttp http;
  Server* server = nullptr;
  InspectorOverlay* overlay = nullptr;
  std::string clipboard;
};

TEST_F(Inspector, AFailOverIsTwoRowsLinkedToOneRequest) {
  DataMap data;
  data.Set("id", "1");
  Send(OpCode::get_play_info, data);
  http.Fail(0);
  Frames();
  // Transfer 1 exists only because the Server repeated the request after transfer 0 failed, so the
  // answer has to come after that failure.
  http.Answer(1, R"({"result":1,"response":{"id":"1","title":"Смартфон"}})");
  Frames();
  overlay->Open();
  Frames(2);

  const std::string list = "Inspector/Body/List/Content/";
  // Newest first: the backup's reply above the main address's failure it repeats.
  EXPECT_EQ(Text(list + "Row0/Op"), "№2 get_play_info");
  EXPECT_EQ(Text(list + "Row0/Status"), "200");
  EXPECT_EQ(Text(list + "Row0/Link"), "Резервный адрес после №1");
  EXPECT_EQ(Text(list + "Row1/Op"), "№1 get_play_info");
  EXPECT_EQ(Text(list + "Row1/Status"), "нет связи");
  EXPECT_EQ(Text(list + "Row1/Link"), "");
  EXPECT_NE(At(list + "Row0/Status").GetComponent<engine::Label>()->GetColor(),
            At(list + "Row1/Status").GetComponent<engine::Label>()->GetColor());
  EXPECT_EQ(Text("Inspector/Body/Top/Summary"), "Показано 2 из 2");

  Tap(list + "Row0");
  const std::string d = "Inspector/Details/Scroll/Content/";
  EXPECT_FALSE(At("Inspector/Body").ActiveSelf());
  EXPECT_EQ(Text(d + "Title"), "№2 get_play_info (код 10)");
  EXPECT_EQ(Text(d + "Host"), "Адрес: резервный");
  EXPECT_EQ(Text(d + "Link"), "Резервный адрес после №1");
  EXPECT_EQ(
      Text(d + "Reply"),
      "{\n  \"result\": 1,\n  \"response\": {\n    \"id\": \"1\",\n    \"title\": \"Смартфон\"\n  }\n}");
  Tap("Inspector/Details/Buttons/CopyCurlBtn");
  EXPECT_EQ(clipboard, "curl 'http://backup/backend/?op_code=10&data[id]=1'");
  EXPECT_EQ(Text("Inspector/Details/Notice"), "Команда curl скопирована в буфер обмена");

  // The list is switched off while the details are open, so the test has to go back before it can
  // tap the other row.
  Tap("Inspector/Details/Buttons/BackBtn");
  EXPECT_TRUE(At("Inspector/Body").ActiveSelf());
  Tap(list + "Row1");
  EXPECT_EQ(Text(d + "Outcome"), "Итог: нет связи (Couldn't connect to server)");
  EXPECT_FALSE(At(d + "Reply").ActiveSelf());  // nothing came back
}

TEST_F(Inspector, ListFollowsTheFiltersAndNewTransfers) {
  engine::HttpRequest req;
  req.url = "http://main/backend/";
  auto add = [&](OpCode op, engine::HttpResponse r) {
    recorder.Finish(recorder.BeginRequest(op, req, NetHost::Main, 0, 0), r);
  };
  add(OpCode::login, {true, 200, "{}", ""});              // 1
  add(OpCode::get_config, {false, 500, "", "HTTP 500"});  // 2
  req.url = "http://main/media/play1.jpg";
  recorder.Finish(recorder.BeginDownload(NetKind::Picture, req), {true, 200, "jpeg", ""});  // 3
  req.url = "http://main/backend/";
  add(OpCode::get_config, {true, 200, "{}", ""});                      // 4
  // Without a Finish it has no outcome yet, so All lists it while Ok and Failed both leave it out.
  recorder.BeginRequest(OpCode::home_page, req, NetHost::Main, 0, 0);  // 5, in flight
  overlay->Open();
  Frames();

  // Both filters must hold. CONFIG finds 4 and 2 whatever the letter case, and adding Ok leaves 4,
  // because 2 ended with status 500. Entry 3 is a picture begun without an op code, yet the text
  // filter can still find it.
  struct Case {
    const char* filter;
    InspectorOutcome outcome;
    std::vector<uint64_t> shown;
  } cases[] = {
      {"", InspectorOutcome::All, {5, 4, 3, 2, 1}}, {"CONFIG", InspectorOutcome::All, {4, 2}},
      {"", InspectorOutcome::Ok, {4, 3, 1}},        {"", InspectorOutcome::Failed, {2}},
      {"config", InspectorOutcome::Ok, {4}},        {"карт", InspectorOutcome::All, {3}},
      {"nothing", InspectorOutcome::All, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    overlay->SetOpFilter(c.filter);
    overlay->SetOutcome(c.outcome);
    Frames();
    EXPECT_EQ(overlay->Shown(), c.shown);
  }

  // Typed into the field and chosen by the buttons, as a user does it; a new transfer shows up.
  overlay->SetOpFilter("");
  Tap("Inspector/Body/Top/Filters/Outcome/OkBtn");
  std::string why;
  ASSERT_TRUE(events.TypeText(At("Inspector/Body/Top/Filters/OpFilter"), "login", &why)) << why;
  Frames();
  EXPECT_EQ(overlay->Shown(), (std::vector<uint64_t>{1}));
  add(OpCode::login, {true, 200, "{}", ""});  // 6
  Frames();
  EXPECT_EQ(overlay->Shown(), (std::vector<uint64_t>{6, 1}));
  EXPECT_EQ(Text("Inspector/Body/List/Content/Row0/Op"), "№6 login");
  EXPECT_FALSE(At("Inspector/Body/List/Content/Row2").ActiveSelf());

  // Clearing empties the list, not the record the archive is written from.
  Tap("Inspector/Body/Top/Header/ClearBtn");
  EXPECT_TRUE(overlay->Shown().empty());
  EXPECT_EQ(Text("Inspector/Body/Top/Summary"), "Запросов пока нет");
  EXPECT_EQ(recorder.Entries().size(), 6u);
  // The typed filter and the Ok choice outlive the clearing, and this transfer meets both.
  add(OpCode::login, {true, 200, "{}", ""});  // 7
  Frames();
  EXPECT_EQ(overlay->Shown(), (std::vector<uint64_t>{7}));
}

TEST_F(Inspector, F12AndFiveTapsOpenItAndStartTheRecording) {
  // Undoes only the activation done by the fixture; the recorder stays installed, so F12 has
  // something to activate.
  NetRecorder::SetActive(nullptr);
  overlay->BindKeys(events);
  events.PressKey(engine::Key::F12);
  Frames();
  EXPECT_TRUE(overlay->IsOpen());
  EXPECT_EQ(NetRecorder::Active(), &recorder);
  events.PressKey(engine::Key::Enter);
  EXPECT_TRUE(overlay->IsOpen());
  events.PressKey(engine::Key::F12);
  EXPECT_FALSE(overlay->IsOpen());

  auto& taps = scene.Root().CreateChild("Title").AddComponent<FiveTaps>();
  int opened = 0;
  taps.action = [&] { ++opened; };
  for (int i = 0; i < 4; ++i) taps.Tap();
  Frames(1, FiveTaps::kWindowSeconds + 1);  // too slow: the count starts again
  for (int i = 0; i < 4; ++i) taps.Tap();
  // Eight taps so far, but no five within one window. The next one is the fifth since the pause
  // and opens.
  EXPECT_EQ(opened, 0);
  taps.Tap();
  EXPECT_EQ(opened, 1);
}

TEST(InspectorFlags, SwitchesTakeNoValueAndTheArchiveTakesOne) {
  // --inspector stands right before --har on purpose: if the switch took a value, it would swallow
  // that flag and harFile would not be run.har.
  const char* argv[] = {"lumora", "--inspector", "--har", "run.har", "--inspector-tap", "--headless"};
  std::vector<std::string> errors;
  AppConfig c = AppConfig::Load(6, argv, &errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(c.inspector);
  EXPECT_TRUE(c.inspectorTap);
  EXPECT_TRUE(c.headless);
  EXPECT_EQ(c.harFile, "run.har");
  const char* off[] = {"lumora", "--har=x.har"};
  AppConfig d = AppConfig::Load(2, off, &errors);
  EXPECT_FALSE(d.inspector);
  EXPECT_FALSE(d.inspectorTap);
  EXPECT_EQ(d.harFile, "x.har");
}

}  // namespace
}  // namespace lumora
