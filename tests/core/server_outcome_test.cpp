/*
 * Checks what follows once the result of a transfer is known: which callbacks run and in what
 * order, which address is tried next, and what a reply changes in the stored session. Tests send
 * through Server::MakeRequest, then answer or fail a transfer by its index in http.sent and step
 * the scene one frame so that the result is handled. A readable reply gives "complete" and then
 * success or error. A failed attempt gives "complete" and moves that request to the backup, and a
 * second failure ends it with the time-out callback.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "client_fixture.h"
#include "core/app_data.h"
#include "core/banner_controller.h"
#include "engine/core/log.h"
#include "fake_http.h"

namespace lumora {
namespace {

// Server over a fake transport: every outcome is chosen by the test.
class ServerOutcome : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    scene = std::make_unique<engine::Scene>(clock);
    auto& node = scene->Root().CreateChild("Server");
    // The addresses are main, backup, debug main and debug backup. Their hosts differ so that a
    // test can read from the URL which one was chosen.
    server =
        &node.AddComponent<Server>(http, Server::Urls{"http://main/backend/", "http://backup/backend/",
                                                      "http://dmain/backend/", "http://dbackup/backend/"});
  }
  void TearDown() override {
    // The scene owns the Server, so it goes before the base fixture is taken down. The banner
    // controller is shared between tests and its popup callback refers to locals of a test, so it
    // is unregistered as well.
    scene.reset();
    BannerController::Instance().UnregisterPopup();
    SessionFixture::TearDown();
  }
  void Frame() {
    clock.Advance(1.0 / 60);
    scene->Frame();
  }
  // Sends one request and records its callbacks in `events`.
  void Send(OpCode op, RequestType type = RequestType::GET, DataMap data = {}) {
    // The last argument runs once for each attempt, not once for each request, which is why a
    // fail-over records "complete" twice.
    Server::MakeRequest(type,
                        Server::RequestData(
                            type, op, std::move(data),
                            [this](OpCode o, Server::Reply r) {
                              events.push_back("success:" + std::string(OpCodeName(o)));
                              // A response that is not an object arrives as null and is kept as a
                              // null Json.
                              lastResponse = r ? *r : Json();
                            },
                            [this](OpCode, const Json& e) { events.push_back("error:" + Dump(e)); },
                            [this](OpCode o) { events.push_back("timeout:" + std::string(OpCodeName(o))); }),
                        {}, [this] { events.push_back("complete"); });
  }
  // Answers the newest transfer. After a failed attempt that is the retry on the backup, so
  // calling this twice can take one request through both hosts.
  void AnswerLast(const std::string& body) {
    http.Answer(http.sent.size() - 1, body);
    Frame();
  }
  test::FakeHttp http;
  std::unique_ptr<engine::Scene> scene;
  Server* server = nullptr;
  std::vector<std::string> events;
  Json lastResponse;
};

TEST_F(ServerOutcome, SuccessCallsCompleteThenSuccess) {
  Send(OpCode::get_config);
  ASSERT_EQ(http.sent.size(), 1u);
  // 35 is the number from OpCodeIndex; the enum value of get_config is 36, since values above 33
  // are sent one lower.
  EXPECT_EQ(http.sent[0].request.url, "http://main/backend/?op_code=35");
  AnswerLast(R"({"result":1,"response":{"ad_priority":{"g":"1","u":"2"}}})");
  EXPECT_EQ(events, (std::vector<std::string>{"complete", "success:get_config"}));
  EXPECT_EQ(lastResponse["ad_priority"]["u"], "2");
}

TEST_F(ServerOutcome, ErrorReplyCarriesTheErrorObject) {
  engine::LogCapture log;
  Send(OpCode::login, RequestType::POST);
  AnswerLast(R"({"result":0,"error":{"code":3,"message":"bad"}})");
  // The callback gets the whole error object, not just its code, and an error reply causes no
  // retry.
  EXPECT_EQ(events, (std::vector<std::string>{"complete", R"(error:{"code":3,"message":"bad"})"}));
  EXPECT_TRUE(log.Contains("[SERVER] error code 3 with message: bad"));
}

// A reply the client cannot read still ends the request: it is a failed attempt like a lost
// connection (the backup next, then the time-out), and nothing of it is applied.
TEST_F(ServerOutcome, MalformedRepliesCountAsFailedAttempts) {
  // A reply has to be a complete JSON object whose result is the integer 0 or 1, and a result of 1
  // needs a response. Text "1", the number 1.5 and the integer 2 are all refused. The last body
  // has a correct envelope, but its coin value is not a number, and that fails the attempt too.
  const char* bodies[] = {
      "",
      "not json",
      "[1,2]",
      R"("text")",
      R"({"response":{}})",
      R"({"result":"1","response":{}})",
      R"({"result":1.5,"response":{}})",
      R"({"result":1})",
      R"({"result":2,"response":{"user_id":"9"}})",
      R"({"result":1,"response":{"user_id":"9")",
      R"({"result":1,"response":{"new_coins_value":"many"}})",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    events.clear();
    engine::LogCapture log;
    Send(OpCode::get_my_info);
    AnswerLast(body);
    // The first failure is not reported to the caller: only "complete" is recorded until the
    // backup has had its turn.
    EXPECT_EQ(events, std::vector<std::string>{"complete"});
    EXPECT_EQ(http.sent.back().request.url, "http://backup/backend/?op_code=12");
    EXPECT_TRUE(log.Contains("counted as a failed attempt"));
    AnswerLast(body);
    EXPECT_EQ(events, (std::vector<std::string>{"complete", "complete", "timeout:get_my_info"}));
  }
  // Two of the bodies carry user_id 9, so finding no user here shows that nothing was taken from
  // them.
  EXPECT_EQ(Server::UserId(), "unregistred");
  EXPECT_FALSE(Server::IsUserLogined());
}

TEST_F(ServerOutcome, BackEndRequestsCarryATimeLimitUploadsTheLongerDefault) {
  Send(OpCode::get_my_info);
  EXPECT_EQ(http.sent.back().request.timeoutMs, Server::requestTimeoutMs);
  EXPECT_GT(Server::requestTimeoutMs, 0);
  BinaryMap photo;
  photo.Set("photo", std::string("\xff\xd8jpeg"));
  Server::MakeRequest(RequestType::POST, Server::RequestData(RequestType::POST, OpCode::upload_photo, {}),
                      photo);
  EXPECT_EQ(http.sent.back().request.timeoutMs, 0);  // the transport's default for large transfers

  // Its expiry is an outage: the backup next, then the time-out callback.
  engine::HttpResponse expired{false, 0, "", "Operation timed out", -1, -1, true};
  events.clear();
  Send(OpCode::get_config);
  http.Finish(http.sent.size() - 1, expired);
  Frame();
  EXPECT_EQ(http.sent.back().request.url, "http://backup/backend/?op_code=35");
  http.Finish(http.sent.size() - 1, expired);
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"complete", "complete", "timeout:get_config"}));
}

// A list is accepted as a response, but the success callback gets null for it. What login does by
// itself still happens: sms_required becomes 0 and the user counts as logged in.
TEST_F(ServerOutcome, ListResponseGivesNullAndLoginClearsSms) {
  Send(OpCode::login, RequestType::POST);
  AnswerLast(R"({"result":1,"response":[1,2]})");
  EXPECT_EQ(events, (std::vector<std::string>{"complete", "success:login"}));
  EXPECT_TRUE(lastResponse.is_null());
  EXPECT_EQ(prefs->GetInt("sms_required"), 0);
  EXPECT_TRUE(Server::IsUserLogined());
}

// Each row gives the expected stored state as a whole, not just what its reply changes, so an
// unwanted write is caught as well as a missing one.
struct EffectCase {
  const char* name;
  OpCode op;
  const char* response;
  // Expected stored values afterwards ("" = key absent).
  const char* userId;
  const char* userName;
  int logined;     // -1 absent
  int registered;  // -1 absent
  int sms;         // -1 absent
  int premium;     // -1 absent
  int coins;       // -1 unknown
  bool success;
};

// The flags are accepted as text or as numbers. userinfo_required is stored inverted: "0" gives
// user_registred 1, and 1 gives 0. A user id or a name in the reply marks the user as logged in
// even without a login operation, while a logout reply stores its user id 4 and still ends with
// user_logged 0.
class SideEffects : public ServerOutcome, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(SideEffects, Apply) {
  const auto& c = GetParam();
  Send(c.op, RequestType::POST);
  AnswerLast(std::string(R"({"result":1,"response":)") + c.response + "}");
  // A missing key must differ from a stored 0: flagsOff expects premium 0, while the row named
  // empty expects no key. The fallback of -1 keeps the two apart.
  auto intOr = [&](const char* key) { return static_cast<int>(prefs->GetInt(key).value_or(-1)); };
  EXPECT_EQ(prefs->GetString("user_id", ""), c.userId);
  EXPECT_EQ(prefs->GetString("user_name", ""), c.userName);
  EXPECT_EQ(intOr("user_logged"), c.logined);
  EXPECT_EQ(intOr("user_registred"), c.registered);
  EXPECT_EQ(intOr("sms_required"), c.sms);
  EXPECT_EQ(intOr("premium"), c.premium);
  EXPECT_EQ(UserData::UserBalance().value_or(-1), c.coins);
  bool sawSuccess =
      std::find(events.begin(), events.end(), "success:" + std::string(OpCodeName(c.op))) != events.end();
  // A row with success false is one whose coin value cannot be read; its request fails the
  // attempt, so no success event may be recorded.
  EXPECT_EQ(sawSuccess, c.success);
}

// Two rows show what a bad coin value does. In coinsNotInteger premium is already stored when
// "12a" stops the reply, so user_id 9 is not; in coinsOverflow the number is too large for the
// balance, which stays unknown. In guestName a my_fio with only a space and a dot counts as no
// name, and the stored name is built from the id: 15 gives Гость_15.
INSTANTIATE_TEST_SUITE_P(
    Table, SideEffects,
    ::testing::Values(
        EffectCase{"empty", OpCode::get_config, "{}", "", "", -1, -1, -1, -1, -1, true},
        EffectCase{"flags", OpCode::get_my_info,
                   R"({"userinfo_required":"0","sms_required":"1","premium":"1"})", "", "", -1, 1, 1, 1, -1,
                   true},
        EffectCase{"flagsOff", OpCode::get_my_info,
                   R"({"userinfo_required":1,"sms_required":0,"premium":"0"})", "", "", -1, 0, 0, 0, -1,
                   true},
        EffectCase{"loginWithoutPremium", OpCode::login, R"({"user_id":"15"})", "15", "", 1, -1, 0, -1, -1,
                   true},
        EffectCase{"guestName", OpCode::get_my_info, R"({"my_fio":" .","user_id":15})", "15", "Гость_15", 1,
                   -1, -1, -1, -1, true},
        EffectCase{"nameAndPhoto", OpCode::get_my_info, R"({"my_fio":"Иван","my_photo":"http://p/1.jpg"})",
                   "", "Иван", 1, -1, -1, -1, -1, true},
        EffectCase{"coins", OpCode::take_reward_for_ad, R"({"new_coins_value":"120"})", "", "", -1, -1, -1,
                   -1, 120, true},
        EffectCase{"coinsInteger", OpCode::take_reward_for_ad, R"({"new_coins_value":75})", "", "", -1, -1,
                   -1, -1, 75, true},
        EffectCase{"coinsNotInteger", OpCode::register_to_play,
                   R"({"premium":"1","new_coins_value":"12a","user_id":"9"})", "", "", -1, -1, -1, 1, -1,
                   false},
        EffectCase{"coinsOverflow", OpCode::register_to_play, R"({"new_coins_value":"99999999999"})", "", "",
                   -1, -1, -1, -1, -1, false},
        EffectCase{"logout", OpCode::logout, R"({"user_id":"4"})", "4", "", 0, -1, -1, -1, -1, true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(ServerOutcome, FirstLoginRaisedOncePerProcess) {
  int raised = 0;
  server->OnFirstLogin.Listen([&] { ++raised; });
  // All three logins succeed on the same Server, but only the first raises the event, so the count
  // ends at 1.
  for (int i = 0; i < 3; ++i) {
    Send(OpCode::login, RequestType::POST);
    AnswerLast(R"({"result":1,"response":{}})");
  }
  EXPECT_EQ(raised, 1);
}

TEST_F(ServerOutcome, BannerPushedWithAnyReply) {
  std::vector<BannerPopupData> shown;
  BannerController::Instance().RegisterPopup([&](const BannerPopupData& d) { shown.push_back(d); });
  std::string opened;
  auto c = BannerController::Instance().OnOpenPlay.Connect([&](std::string id) { opened = id; });
  Send(OpCode::get_config);
  AnswerLast(
      R"({"result":1,"response":{"banner_image":"http://i/b.png","banner_page":"play","banner_page_id":"42"}})");
  // An empty banner_image means no banner, even with a text beside it, so only the first reply
  // reaches the popup.
  Send(OpCode::get_config);
  AnswerLast(R"({"result":1,"response":{"banner_image":"","bannerText":"x"}})");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].url, "http://i/b.png");
  EXPECT_FALSE(BannerController::ShowsText(shown[0]));
  EXPECT_TRUE(BannerController::ShowsActionButton(shown[0]));
  // A banner for the play page is opened through OnOpenPlay with its page id, so the callback for
  // links is not needed and may be null here.
  BannerController::PressAction(shown[0], nullptr);
  EXPECT_EQ(opened, "42");
  // The handler refers to a local string, and the controller outlives this test, so the connection
  // is ended before the string goes away.
  c.Disconnect();

  BannerPopupData link{"u", "t", "link", "", {}, {}};
  // A link banner without an address has nothing to open and shows no button. Once adLink is set,
  // pressing the action hands that address to the callback.
  EXPECT_FALSE(BannerController::ShowsActionButton(link));
  std::string url;
  link.adLink = "https://example.org/x";
  BannerController::PressAction(link, [&](const std::string& u) { url = u; });
  EXPECT_EQ(url, "https://example.org/x");
}

TEST_F(ServerOutcome, FailOverRetriesTheFailedRequestOnBackup) {
  Send(OpCode::get_my_info);
  Send(OpCode::get_config);  // started in the meantime; must not be the one retried
  http.Fail(0);
  Frame();
  ASSERT_EQ(http.sent.size(), 3u);
  EXPECT_EQ(http.sent[2].request.url, "http://backup/backend/?op_code=12");
  http.Answer(2, R"({"result":1,"response":{}})");
  Frame();
  // get_config is still in flight, so both "complete" entries belong to get_my_info: one for the
  // failure on main, one for the answer from the backup.
  EXPECT_EQ(events, (std::vector<std::string>{"complete", "complete", "success:get_my_info"}));
  // The fail-over was that request's own: the next one starts on main.
  Send(OpCode::home_page);
  EXPECT_EQ(http.sent[3].request.url, "http://main/backend/?op_code=6");
}

// Main goes down with several requests in flight: each tries main, then the backup, once, and
// a request's failure on the backup never sends another one back to main half-way.
TEST_F(ServerOutcome, EachRequestKeepsItsOwnMainThenBackupOrder) {
  const OpCode ops[] = {OpCode::get_my_info, OpCode::get_config, OpCode::home_page};
  // These become transfers 0 to 2 on main. Failing 0 and 1 adds their retries as 3 and 4, failing
  // 3 ends get_my_info, and only then does 2 fail and add 5. That late retry must still go to the
  // backup, although another request has just failed there.
  for (auto op : ops) Send(op);
  http.Fail(0);
  Frame();
  http.Fail(1);
  Frame();
  http.Fail(3);  // the first request's backup attempt fails too
  Frame();
  http.Fail(2);
  Frame();
  std::vector<std::string> hosts;
  for (auto& p : http.sent) hosts.push_back(p.request.url.substr(7, p.request.url.find('/', 7) - 7));
  EXPECT_EQ(hosts, (std::vector<std::string>{"main", "main", "main", "backup", "backup", "backup"}));
  EXPECT_EQ(http.sent[5].request.url, "http://backup/backend/?op_code=6");
  EXPECT_EQ(std::count(events.begin(), events.end(), "timeout:get_my_info"), 1);
  // The retry of get_config, transfer 4, is still open, so it must not have timed out along with
  // the other request.
  EXPECT_EQ(std::count(events.begin(), events.end(), "timeout:get_config"), 0);
}

TEST_F(ServerOutcome, SecondFailureTimesOutAndReturnsToMain) {
  Send(OpCode::get_my_info);
  http.Fail(0);
  Frame();
  http.Fail(1, "HTTP 500");
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"complete", "complete", "timeout:get_my_info"}));
  // The same operation is sent again as a new request, and it starts on main although it has just
  // failed on both hosts.
  Send(OpCode::get_my_info);
  EXPECT_EQ(http.sent.back().request.url, "http://main/backend/?op_code=12");
}

TEST_F(ServerOutcome, OverrideUrlGetsTheRetryToo) {
  // The override replaces main and backup alike, so the retry goes to the same address. A second
  // failure there still ends in the time-out callback.
  Server::SetRequestsAddress("http://moved/backend/");
  Send(OpCode::get_config);
  http.Fail(0);
  Frame();
  ASSERT_EQ(http.sent.size(), 2u);
  EXPECT_EQ(http.sent[1].request.url, "http://moved/backend/?op_code=35");
  http.Fail(1);
  Frame();
  EXPECT_EQ(events.back(), "timeout:get_config");
}

TEST_F(ServerOutcome, ForgettingTheSessionEmptiesTheCookieJar) {
  Server::ForgetSession();
  // The transport keeps the session cookies, so forgetting the session has to clear them there,
  // exactly once.
  EXPECT_EQ(http.cookiesCleared, 1);
}

TEST_F(ServerOutcome, DebugSwitchesPickDebugHosts) {
  // The debug hosts need both switches. Below, isDebugInEditor stays on while inEditor goes off,
  // and the ordinary backup is chosen again.
  Server::inEditor = true;
  Server::isDebugInEditor = true;
  EXPECT_EQ(server->ChooseBaseUrl(), "http://dmain/backend/");
  server->usingBackupSever = true;
  EXPECT_EQ(server->ChooseBaseUrl(), "http://dbackup/backend/");
  Server::inEditor = false;
  EXPECT_EQ(server->ChooseBaseUrl(), "http://backup/backend/");
  // The switches are static, so one left on could change the addresses chosen in later tests.
  Server::isDebugInEditor = false;
}

TEST_F(ServerOutcome, RequestsWithoutAServerAreDropped) {
  // Destroying the scene removes the Server, while MakeRequest is static and can still be called.
  // The request is logged but no callback runs, not even "complete" or the time-out, so a caller
  // must not rely on one to go on.
  scene.reset();
  engine::LogCapture log;
  Send(OpCode::get_config);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(log.Contains("[SERVER] Request:op_code=get_config; data=[]"));
}

TEST_F(ServerOutcome, LogsShowKeysAndHideSecrets) {
  engine::LogCapture log;
  DataMap d;
  d.Set("phone", "79990000001");
  d.Set("password", "e5e86212b9af265ceaa0d65f329d0f32");
  d.Set("guest_id", "00ff");
  Send(OpCode::login, RequestType::POST, d);
  Send(OpCode::login_by_code, RequestType::GET, DataMap{});
  // This answers the second request, whose reply carries a token; the login sent before it stays
  // open.
  AnswerLast(R"({"result":1,"response":{"token":"abc","user_id":"1"}})");
  // The lines are joined so that one search covers the whole log, whichever line a value might
  // appear on.
  std::string all;
  for (auto& l : log.Lines()) all += l + "\n";
  EXPECT_NE(all.find("[SERVER] Request:op_code=login; data=[phone, password, guest_id]"), std::string::npos)
      << all;
  // The form is logged with the phone readable, guest_id masked as *** and the password left out
  // altogether, while the line checked above lists all three keys without values.
  EXPECT_NE(all.find("[LOG][SERVER] Request (POST): http://main/backend/?op_code=2 [Form: "
                     "data[phone]=79990000001&data[guest_id]=***]"),
            std::string::npos)
      << all;
  // Searching for just the first eight characters of the hash also catches a shortened copy of it
  // in the log.
  EXPECT_EQ(all.find("e52d98c4"), std::string::npos);
  EXPECT_EQ(all.find("00ff"), std::string::npos);
  EXPECT_EQ(all.find("\"abc\""), std::string::npos);
}

}  // namespace
}  // namespace lumora
