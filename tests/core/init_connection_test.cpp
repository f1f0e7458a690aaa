/*
 * Checks the application's start sequence and its configuration request by scripting back-end
 * replies over a fake transport. StartUp assembles the scene, a frame sets the start-up requests
 * going, and each test answers them by operation number and then looks at what the fake shell
 * recorded. The tables hold the variations: sign-in paths, version texts, advertising and age
 * flags, and configuration replies. Nothing is answered by itself, so a script has to end the
 * transfers in the order the start-up code sends them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/app_config_controller.h"
#include "core/app_controller.h"
#include "core/app_data.h"
#include "core/init_connection_request.h"
#include "core/silent_login.h"
#include "core/silent_logout.h"
#include "engine/core/log.h"
#include "request_fixture.h"

namespace lumora {
namespace {

using Keys = std::vector<std::string>;

struct VersionText {
  const char* name;
  const char* text;
  float value;  // NAN: not a version
};

class ParseVersionTable : public ::testing::TestWithParam<VersionText> {};

// Only one digit after the dot counts and the rest is dropped, so "2.15.3" gives 2.1 and "1.10"
// gives 1.1. A missing digit is accepted ("2." is 2.0), but a letter in its place makes the whole
// text unreadable.
TEST_P(ParseVersionTable, ReadsWholePartAndFirstDigit) {
  const auto& c = GetParam();
  auto v = InitConnectionRequest::ParseVersion(c.text);
  if (std::isnan(c.value)) {
    EXPECT_FALSE(v.has_value());
  } else {
    ASSERT_TRUE(v.has_value());
    EXPECT_FLOAT_EQ(*v, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseVersionTable,
    ::testing::Values(VersionText{"ThirdPartIgnored", "2.15.3", 2.1f}, VersionText{"OneDigit", "2.9", 2.9f},
                      VersionText{"TwoDigitsReadAsOne", "1.10", 1.1f}, VersionText{"WholeOnly", "3", 3.0f},
                      VersionText{"TrailingDot", "2.", 2.0f}, VersionText{"Letters", "beta", NAN},
                      VersionText{"Empty", "", NAN}, VersionText{"LetterAfterDot", "2.x", NAN}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The whole start scene: app controller, start-up check, configuration, silent sign-in and sign-out.
class StartUp : public test::RequestFixture {
 protected:
  // Adds the components and then binds them, since BindStartUp needs init and config to exist.
  // Nothing is sent until the test steps a frame, which leaves room to change fields such as
  // appVersion first.
  void Build(bool withLogout = true) {
    app = &Add<AppController>("App");
    init = &Add<InitConnectionRequest>("Init");
    config = &Add<AppConfigController>("Config");
    Add<SilentLogin>("SilentLogin");
    if (withLogout) Add<SilentLogout>("SilentLogout");
    app->BindStartUp(*init, config);
  }
  // Writes the stored sign-in that the start-up reads, so call it before the first frame.
  void SignedInBefore() {
    Server::SetIsUserLogined(true);
    Server::SetUserPhone("79990000001");
    Server::SetUserPassword("secret1");
  }
  // The transfer in flight for an operation's wire number.
  size_t Find(const std::string& wire) {
    for (auto i : Pending())
      if (Wire(i) == wire) return i;
    // This marks the test as failed but does not stop it; index 0 is returned only so that the
    // caller can go on.
    ADD_FAILURE() << "nothing in flight for op_code=" << wire;
    return 0;
  }
  // Answers the pending get_config and reports anything else left in flight.
  std::vector<std::string> Leftovers() {
    std::vector<std::string> left;
    for (auto i : Pending()) {
      // get_config is in flight next to the sign-in chain and has no step in the scripts, so it is
      // answered here instead of being counted as a leftover.
      if (Wire(i) == OpCodeIndex(OpCode::get_config))
        Ok(i, R"({"ad_priority":{"g":"1","u":"2"}})");
      else
        left.push_back(Wire(i));
    }
    return left;
  }
  AppController* app = nullptr;
  InitConnectionRequest* init = nullptr;
  AppConfigController* config = nullptr;
};

TEST_F(StartUp, ShowsTheInitPopupAndSendsTheVersion) {
  Build();
  int starts = 0, editor = 0;
  auto a = app->OnStart.Connect([&] { ++starts; });
  auto b = app->IsEditor.Connect([&] { ++editor; });
  // The flag is static and shared by all tests, so it is raised only for the one frame in which
  // the components start.
  Server::inEditor = true;
  Frame();
  Server::inEditor = false;
  EXPECT_EQ(shell.calls.at(0), "init_popup");
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(editor, 1);
  EXPECT_EQ(AppController::targetFrameRate, 60);
  // The configuration request is not out yet: while the start-up check waits for its reply, it is
  // the single transfer in flight.
  auto i = Only();
  EXPECT_EQ(Wire(i), "1");
  EXPECT_TRUE(IsGet(i));
  EXPECT_EQ(DataOf(i),
            (std::vector<std::pair<std::string, std::string>>{{"client_version", init->appVersion}}));
  EXPECT_EQ(shell.Landing(), "");  // still waiting on the back end
}

// One exchange of a start-up script: the operation expected in flight and how it ends.
struct Step {
  const char* wire;
  // "err:N" an error reply, "down" unreachable six times in a row, otherwise the response JSON.
  const char* reply;
};

struct PathCase {
  const char* name;
  bool signedIn;
  bool withLogout;
  std::vector<Step> steps;
  const char* landing;  // "first_page", "login_page", or "logout" (the scene restarts signed out)
  int logined;          // IsUserLogined afterwards; -1 not checked
  int popups;
};

class StartUpPaths : public StartUp, public ::testing::WithParamInterface<PathCase> {};

// Plays one script: each step finds the expected operation in flight and ends it. A step whose
// operation was never sent fails inside Find, and the trace names the step.
TEST_P(StartUpPaths, EndOnAPage) {
  const auto& c = GetParam();
  if (c.signedIn) SignedInBefore();
  Build(c.withLogout);
  Frame();
  for (const auto& step : c.steps) {
    SCOPED_TRACE(std::string("op_code=") + step.wire + " " + step.reply);
    size_t i = Find(step.wire);
    std::string reply = step.reply;
    if (reply.rfind("err:", 0) == 0) {
      // The number follows the four characters of the prefix: "err:7" gives error 7.
      Error(i, std::stoi(reply.substr(4)));
    } else if (reply == "down") {
      // Six failures with five waits between them. Each retry is a new transfer with a new index,
      // so it has to be looked up again after the wait; after the sixth failure no further one is
      // expected.
      for (int attempt = 0; attempt < 6; ++attempt) {
        Unreachable(i);
        if (attempt < 5) {
          Wait(1.05);
          i = Find(step.wire);
        }
      }
    } else {
      Ok(i, reply);
    }
  }
  // Anything but get_config still in flight here means the start-up sent a request the script does
  // not know about. Keep this ahead of the page check, as it also ends the configuration request.
  EXPECT_EQ(Leftovers(), Keys{});
  EXPECT_EQ(shell.Landing(), c.landing);
  if (c.logined >= 0) {
    EXPECT_EQ(Server::IsUserLogined(), c.logined == 1);
  }
  EXPECT_EQ(static_cast<int>(shell.popups.size()), c.popups);
}

// Read the steps as the order of traffic. In InitNotSignedInWithSession, error 7 on the first
// operation 1 is followed by another 1 and a sign-in with 2, then the check and sign-in run once
// more and reach the first page. If the check is refused again after that silent sign-in, the
// start settles on the sign-in page instead of looping. Error 5 on sign-in leads to operation 9,
// and the scene restarts signed out whether 9 succeeds, is refused or cannot be delivered.
INSTANTIATE_TEST_SUITE_P(
    Paths, StartUpPaths,
    ::testing::Values(
        PathCase{"NotSignedIn", false, true, {{"1", R"({"version":"1.0"})"}}, "login_page", 0, 0},
        PathCase{"StoredSignIn",
                 true,
                 true,
                 {{"1", "{}"}, {"2", R"({"user_id":"5","userinfo_required":"0"})"}},
                 "first_page",
                 1,
                 0},
        PathCase{"StoredSignInWithoutFlags", true, true, {{"1", "{}"}, {"2", "{}"}}, "first_page", 1, 0},
        PathCase{"StoredSignInWithoutObject", true, true, {{"1", "{}"}, {"2", "[]"}}, "first_page", 1, 0},
        PathCase{
            "SmsRequired", true, true, {{"1", "{}"}, {"2", R"({"sms_required":"1"})"}}, "login_page", -1, 0},
        PathCase{"WrongCredentials", true, true, {{"1", "{}"}, {"2", "err:3"}}, "login_page", 0, 0},
        PathCase{"SignInNotAccepted", true, true, {{"1", "{}"}, {"2", "err:7"}}, "login_page", 1, 0},
        PathCase{"InitRefused", true, true, {{"1", "err:4"}}, "login_page", -1, 1},
        PathCase{"InitNotSignedInWithoutSession", false, true, {{"1", "err:7"}}, "login_page", 0, 0},
        PathCase{
            "InitNotSignedInWithSession",
            true,
            true,
            {{"1", "err:7"}, {"1", "{}"}, {"2", "{}"}, {"1", "{}"}, {"2", R"({"userinfo_required":"0"})"}},
            "first_page",
            1,
            0},
        PathCase{"InitRefusedTwiceAfterSilentSignIn",
                 true,
                 true,
                 {{"1", "err:7"}, {"1", "{}"}, {"2", "{}"}, {"1", "err:7"}},
                 "login_page",
                 -1,
                 0},
        PathCase{"MalformedAddress", false, true, {{"1", R"({"server_address":5})"}}, "login_page", 0, 0},
        PathCase{"BlockedSignsOut", true, true, {{"1", "{}"}, {"2", "err:5"}, {"9", "{}"}}, "logout", -1, 0},
        PathCase{"BlockedAndLogoutRefused",
                 true,
                 true,
                 {{"1", "{}"}, {"2", "err:5"}, {"9", "err:4"}},
                 "logout",
                 0,
                 0},
        PathCase{"BlockedAndLogoutUnreachable",
                 true,
                 true,
                 {{"1", "{}"}, {"2", "err:5"}, {"9", "down"}},
                 "logout",
                 0,
                 0},
        PathCase{"BlockedWithoutSignOutComponent",
                 true,
                 false,
                 {{"1", "{}"}, {"2", "err:5"}},
                 "login_page",
                 0,
                 0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(StartUp, InitRefusedShowsTheErrorBeforeTheSignInPage) {
  Build();
  Frame();
  Error(Only(), 4);
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].infoText, "Неверный формат данных в запросе");
  // Popups are kept in a list of their own, so the page is the last entry in calls even though an
  // error was shown.
  EXPECT_EQ(shell.calls.back(), "login_page");
}

// A phone and password are stored as well, which proves that guest mode leaves them out of the
// sign-in data.
TEST_F(StartUp, GuestSignsInWithGuestIdOnly) {
  SignedInBefore();
  AppData::SetGuestMode(true);
  Build();
  Frame();
  Ok(Only(), "{}");
  auto login = Find("2");
  EXPECT_EQ(KeysOf(login), (Keys{"guest_id", "os"}));
  EXPECT_EQ(DataOf(login)[0].second, AppData::GetGuestUserId());
}

TEST_F(StartUp, ServerAddressMovesLaterRequests) {
  SignedInBefore();
  Build();
  Frame();
  Ok(Only(), R"({"server_address":"http://moved/backend/"})");
  EXPECT_EQ(Server::RequestsAddress(), "http://moved/backend/");
  // The address must be a prefix of the whole URL; rfind with position 0 matches only at the
  // start.
  for (auto i : Pending()) EXPECT_EQ(http.sent[i].request.url.rfind("http://moved/backend/?op_code=", 0), 0u);
  EXPECT_EQ(Pending().size(), 2u);  // login and get_config
}

struct VersionCase {
  const char* name;
  const char* app;
  const char* server;
  bool update;
};

class VersionCheck : public StartUp, public ::testing::WithParamInterface<VersionCase> {};

// Both versions go through the one-digit reading before they are compared. Server "1.10" becomes
// 1.1, which is below app 1.9, so no popup; "2.15.3" becomes 2.1, equal to app 2.1, so again none.
// An unreadable server version also counts as no update.
TEST_P(VersionCheck, UpdatePopupOnlyForAnOlderApp) {
  const auto& c = GetParam();
  Build();
  // Has to be set before the frame, because the start-up check sends this value with its request.
  init->appVersion = c.app;
  Frame();
  Ok(Only(), std::string(R"({"version":")") + c.server + "\"}");
  ASSERT_EQ(shell.popups.size(), c.update ? 1u : 0u);
  // The check never holds up the rest of the start.
  EXPECT_EQ(shell.Landing(), "login_page");
  if (!c.update) return;
  const auto& p = shell.popups[0];
  EXPECT_EQ(p.title, "Обновление");
  EXPECT_EQ(p.infoText, "Версия приложения устарела. Пожалуйста, обновите приложение");
  EXPECT_EQ(p.MainBtnTitle, "Обновить");
  EXPECT_FALSE(p.TwoButtons);
  EXPECT_FALSE(p.ForceClosePressBtns);
  // The fake shell refuses market: links unless marketOpens is set, so one press shows both
  // attempts: the store app first, then the web page as the fallback.
  shell.Press(0);
  EXPECT_TRUE(shell.Saw("open:market://details?id=" + InitConnectionRequest::storePackageId));
  EXPECT_TRUE(shell.Saw("open:https://play.google.com/store/apps/details?id=" +
                        InitConnectionRequest::storePackageId));
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionCheck,
                         ::testing::Values(VersionCase{"App19Server110", "1.9", "1.10", false},
                                           VersionCase{"App11Server12", "1.1", "1.2", true},
                                           VersionCase{"Same", "2.3", "2.3", false},
                                           VersionCase{"ThirdPartIgnored", "2.1", "2.15.3", false},
                                           VersionCase{"WholeVersionAhead", "1.9", "2", true},
                                           VersionCase{"ServerVersionUnreadable", "1.0", "beta", false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct AdAgeCase {
  const char* name;
  const char* reply;
  bool ageCanShow;
  bool initAd;
  bool agePopup;
  bool forceAge;
};

class AdsAndAge : public StartUp, public ::testing::WithParamInterface<AdAgeCase> {};

// Advertising and age are decided separately from the same reply. Ads start unless hide_ad is "1",
// so a reply without the field starts them too. For age there are three outcomes: the popup is
// shown, the age is marked as fine without asking, or neither happens.
TEST_P(AdsAndAge, FollowTheReply) {
  const auto& c = GetParam();
  shell.ageCanShow = c.ageCanShow;
  Build();
  int ads = 0;
  auto conn = init->OnInitAd.Connect([&] { ++ads; });
  // Has to exist before the reply is handled, or the line about advertising is missed.
  engine::LogCapture log;
  Frame();
  Ok(Only(), c.reply);
  EXPECT_EQ(ads, c.initAd ? 1 : 0);
  // The two texts cannot be confused: the tag is directly followed by INIT in one and by NO in the
  // other, so neither contains the other.
  EXPECT_TRUE(log.Contains(c.initAd ? "[LOG][AD] INIT AD" : "[LOG][AD] NO NEED INIT AD"));
  EXPECT_EQ(shell.Saw("age_popup"), c.agePopup);
  EXPECT_EQ(shell.Saw("force_age_ok"), c.forceAge);
}

// In AgeAnsweredBefore the reply asks for the age but the shell says the popup cannot show, so
// neither call is made. The nas flag works as text or as a number.
INSTANTIATE_TEST_SUITE_P(
    Replies, AdsAndAge,
    ::testing::Values(AdAgeCase{"HideAdNoAgeCheck", R"({"hide_ad":"1"})", true, false, false, true},
                      AdAgeCase{"AgeAsked", R"({"hide_ad":"0","nas":"1"})", true, true, true, false},
                      AdAgeCase{"AgeAskedAsNumber", R"({"nas":1})", true, true, true, false},
                      AdAgeCase{"AgeAnsweredBefore", R"({"nas":"1"})", false, true, false, false},
                      AdAgeCase{"AgeNotNeeded", R"({"nas":"0"})", true, true, false, true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct ConfigCase {
  const char* name;
  const char* reply;
  const char* line;  // "" when no priority line is expected
};

class ConfigReply : public test::RequestFixture, public ::testing::WithParamInterface<ConfigCase> {};

// The component is used alone and started by calling Init directly, so its request is the only one
// in flight.
TEST_P(ConfigReply, LogsThePriorityComparison) {
  const auto& c = GetParam();
  auto& config = Add<AppConfigController>("Config");
  engine::LogCapture log;
  config.Init();
  auto i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::get_config));
  EXPECT_TRUE(IsGet(i));
  EXPECT_TRUE(DataOf(i).empty());
  Ok(i, c.reply);
  // Counts only configuration lines that contain '<', so other lines with the same tag do not
  // disturb the result.
  int comparisons = 0;
  for (auto& line : log.Lines())
    comparisons += line.rfind("[LOG][CONFIG] ", 0) == 0 && line.find('<') != std::string::npos;
  // *c.line is the first character, which is the terminating zero, and so false, for an empty
  // text.
  EXPECT_EQ(comparisons, *c.line ? 1 : 0);
  if (*c.line) {
    EXPECT_TRUE(log.Contains(c.line));
  }
}

// Both priorities must be texts inside an object. Numbers, a plain string or a missing field
// produce no comparison line and must not break the handling of the reply.
INSTANTIATE_TEST_SUITE_P(Replies, ConfigReply,
                         ::testing::Values(ConfigCase{"Lower", R"({"ad_priority":{"g":"1","u":"2"}})",
                                                      "[LOG][CONFIG] 1<2 is True"},
                                           ConfigCase{"Higher", R"({"ad_priority":{"g":"3","u":"2"}})",
                                                      "[LOG][CONFIG] 3<2 is False"},
                                           ConfigCase{"Missing", "{}", ""},
                                           ConfigCase{"NotText", R"({"ad_priority":{"g":1,"u":2}})", ""},
                                           ConfigCase{"NotObject", R"({"ad_priority":"1,2"})", ""}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace lumora
