// Play and invitation links: the codes they carry, what is shared, and what an opened link does.
#include <gtest/gtest.h>

#include "core/server.h"
#include "core/storage.h"
#include "engagement/deep_links.h"
#include "engagement/push.h"
#include "engine/platform/preferences.h"
#include "tests/engagement/engagement_fixture.h"

namespace lumora::test {
namespace {

// Follows play and invitation links from their text form to what the app does with them, then
// checks how push permission leads to a subscriber report. LocalLinkService builds and parses
// links, and its Open hands one to DeepLinksController, which either raises play events or stores
// an inviter's code in the preferences until the server takes it. DeepLinksTest records shares and
// events in plain lists, and PushTest answers the permission popup through the fixture's info
// popup. Requests stay pending on the fake transport until a test answers them, so each test
// decides when a reply, refusal or outage arrives.
TEST(InviteCode, IsTheLastPathSegmentBeforeTheQuery) {
  struct Case {
    const char* link;
    const char* code;
  };
  // Two rows have a slash inside the query. For "abc123?x=1&y=/z" a search for the last slash in
  // the whole link would give "z", so the query must be cut off first.
  for (const Case& c : {Case{"https://lumora.local/r/AbC?utm=1", "AbC"},
                        Case{"https://lumora.local/i/abc123?x=1&y=/z", "abc123"},
                        Case{"https://lumora.local/i/abc123", "abc123"}, Case{"AbC?x=1/2", "AbC"},
                        Case{"plain", "plain"}, Case{"https://lumora.local/i/", ""}}) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(InviteCodeOf(c.link), c.code);
  }
}

TEST(LocalLinks, CarryTheirPropertiesEscapedAndReadThemBack) {
  // The stage holds the characters that have a meaning in a query: a space, &, =, ? and /.
  // Unescaped, it would break up into further keys.
  LinkProperties props{"play", "17", "Команда & друзья=1?/", {}};
  const std::string link = LocalLinkService::MakeLink("lumora.local", "Xy7", props);
  // rfind with position 0 matches only at the start, which makes it a prefix test. It is used this
  // way throughout the file.
  EXPECT_EQ(link.rfind("https://lumora.local/p/Xy7?", 0), 0u) << link;
  // The team code cannot end the query early or add keys of its own.
  EXPECT_EQ(link.find(' '), std::string::npos);
  EXPECT_EQ(link.find("& "), std::string::npos);
  // К is the bytes D0 9A in UTF-8, and each byte is escaped by itself.
  EXPECT_NE(link.find("stage=%D0%9A"), std::string::npos) << link;
  auto back = LocalLinkService::Parse("lumora.local", link);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->feature, "play");
  EXPECT_EQ(back->channel, "17");
  EXPECT_EQ(back->stage, "Команда & друзья=1?/");
  EXPECT_EQ(InviteCodeOf(link), "Xy7");
  // The host has to match as a whole: "lumora.local.evil" begins with the right name and is still
  // refused, as are a missing scheme and ftp.
  for (const char* other : {"https://evil.example/p/Xy7?feature=play", "https://lumora.local.evil/p/a",
                            "lumora.local/p/a", "ftp://lumora.local/p/a", ""})
    EXPECT_FALSE(LocalLinkService::Parse("lumora.local", other)) << other;
}

class DeepLinksTest : public EngagementFixture {
 protected:
  void SetUp() override {
    EngagementFixture::SetUp();
    Server::SetIsUserLogined(true);
    // The name is stored percent-escaped. These bytes are "Иван".
    Server::SetUserName("%D0%98%D0%B2%D0%B0%D0%BD");
    links = &Add<DeepLinksController>("Links");
    links->service = &service;
    links->share = [this](const std::string& text) {
      shared.push_back(text);
      // Notes how many requests had gone out at the moment of sharing, which is the only way to
      // see the order of the two afterwards.
      sentWhenShared = http.sent.size();
    };
    // Both events go into one list, so the tests can check their order as well as their values.
    links->OnOpenPlay.Listen([this](const std::string& id) { opened.push_back("play " + id); });
    links->OnSetTeamCode.Listen([this](const std::string& code) { opened.push_back("team " + code); });
    // Comes after the service, the share function and the listeners are set, because InitService
    // may deliver a waiting link at once.
    links->InitService();
    Frame();
  }
  std::string Stored() const {
    // A key that was never written and one holding an empty text read the same here.
    return Storage::Prefs().GetString(DeepLinksController::kInvitedByCode).value_or("");
  }

  LocalLinkService service{"lumora.local"};
  DeepLinksController* links = nullptr;
  std::vector<std::string> shared, opened;
  size_t sentWhenShared = 0;
};

TEST_F(DeepLinksTest, AnInvitationIsSharedFirstAndItsCodeSentSecond) {
  links->ShareLink();
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(sentWhenShared, 0u) << "the code went out before the share";
  const std::string& text = shared[0];
  EXPECT_EQ(text.rfind("Участвуй и выигрывай крутые призы бесплатно!\nhttps://lumora.local/i/", 0), 0u)
      << text;
  const std::string link = text.substr(text.find('\n') + 1);
  EXPECT_NE(link.find("feature=invite&channel=mobile&stage=2"), std::string::npos) << link;
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::set_invite_code));
  EXPECT_FALSE(IsGet(i));
  // The code sent must be the one inside the shared link, otherwise the server could not match a
  // guest to this inviter.
  EXPECT_EQ(DataOf(i), (std::vector<std::pair<std::string, std::string>>{{"code", InviteCodeOf(link)}}));
  EXPECT_EQ(InviteCodeOf(link).size(), 8u);
}

TEST_F(DeepLinksTest, APlayIsSharedWithItsDescriptionAndNoInvitationCode) {
  links->SharePlay("42", "Выиграй!", "Смартфон за репост", "Мы & Ко");
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].rfind("Смартфон за репост\nhttps://lumora.local/p/", 0), 0u) << shared[0];
  // The channel carries the play's id and the stage the team code: "Мы & Ко" has its spaces as %20
  // and its & as %26.
  EXPECT_NE(shared[0].find("channel=42&stage=%D0%9C%D1%8B%20%26%20%D0%9A%D0%BE"), std::string::npos)
      << shared[0];
  EXPECT_TRUE(Pending().empty());
}

TEST_F(DeepLinksTest, AFailedShortLinkSharesNothingAndSendsNoCode) {
  LocalLinkService broken{""};
  links->service = &broken;
  links->ShareLink();
  EXPECT_TRUE(shared.empty());
  EXPECT_TRUE(Pending().empty());
  EXPECT_TRUE(PopupOpen());
  EXPECT_EQ(Popup().title, "Ошибка");
  // Compares only the beginning, leaving open what the message says after this sentence.
  EXPECT_EQ(Popup().infoText.rfind("Не удалось получить уникальную ссылку.", 0), 0u);
}

TEST_F(DeepLinksTest, APlayLinkOpenedColdWaitsForTheHomePageAndActsOnce) {
  service.Open("https://lumora.local/p/Ab1?feature=play&channel=7&stage=TEAM%201");
  // The home page has not loaded, so the link only raises the flag and no event is fired.
  EXPECT_TRUE(links->NeedOpenPlay);
  EXPECT_TRUE(opened.empty());
  // The home page's first reply asks and then opens it.
  links->homeLoaded = true;
  // Setting homeLoaded opens nothing by itself. The flag stays up until PlayOpen is called.
  ASSERT_TRUE(links->NeedOpenPlay);
  links->PlayOpen();
  // The play is announced before its team code, and %20 has become a space again.
  EXPECT_EQ(opened, (std::vector<std::string>{"play 7", "team TEAM 1"}));
  // PlayOpen lowers the flag, so a later reply of the home page does not open the play again.
  EXPECT_FALSE(links->NeedOpenPlay);
  EXPECT_EQ(Stored(), "") << "a play link names no inviter";
}

TEST_F(DeepLinksTest, APlayLinkOpenedWhileTheHomePageIsLoadedOpensAtOnce) {
  links->homeLoaded = true;
  service.Open("https://lumora.local/p/Ab1?feature=play&channel=9&stage=");
  // An empty stage still fires the team event, with an empty code.
  EXPECT_EQ(opened, (std::vector<std::string>{"play 9", "team "}));
  EXPECT_FALSE(links->NeedOpenPlay);
}

TEST_F(DeepLinksTest, LinksOpenedBeforeTheHandlerWaitForIt) {
  LocalLinkService early{"lumora.local"};
  // No handler is attached yet, so the service has to keep the link until InitService connects the
  // controller to it.
  early.Open("https://lumora.local/i/Early1?feature=invite&channel=mobile&stage=2");
  links->service = &early;
  links->InitService();
  EXPECT_EQ(Stored(), "Early1");
}

TEST_F(DeepLinksTest, AForeignLinkIsOnlyLogged) {
  // The path looks like an invitation and the feature like a play, so either kind of handling
  // would show in the checks below.
  service.Open("https://evil.example/i/X?feature=play&channel=1");
  EXPECT_FALSE(links->NeedOpenPlay);
  EXPECT_EQ(Stored(), "");
  EXPECT_FALSE(PopupOpen());
}

TEST_F(DeepLinksTest, AnInvitationCodeIsReportedUntilTheBackEndAcceptsIt) {
  service.Open("https://lumora.local/i/AbC?feature=invite&channel=mobile&stage=2");
  EXPECT_EQ(Stored(), "AbC");
  links->TryInvitedByCode();
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::invited_by_code));
  EXPECT_EQ(DataOf(i), (std::vector<std::pair<std::string, std::string>>{{"code", "AbC"}}));
  // An outage keeps the code for the next sign-in.
  Unreachable(i);
  EXPECT_EQ(Stored(), "AbC");
  // The quiet retry a second later gets through.
  Wait(1.5);
  // Only an accepted report clears the stored code.
  Ok(Only());
  EXPECT_EQ(Stored(), "");
  links->TryInvitedByCode();
  EXPECT_TRUE(Pending().empty()) << "an empty code sends nothing";
}

TEST_F(DeepLinksTest, ACodeTheBackEndHoldsAlreadyEndsQuietly) {
  // Written straight to the preferences, as if left by an earlier run. TryInvitedByCode takes the
  // code from there.
  Storage::Prefs().SetString(DeepLinksController::kInvitedByCode, "Dup");
  links->TryInvitedByCode();
  Error(Only(), 19);
  EXPECT_TRUE(shell.popups.empty()) << "error 19 shows no popup";
  EXPECT_FALSE(PopupOpen());
  // Error 19 clears the code just as success does. If it were kept, the same refusal would come
  // back with every later attempt.
  EXPECT_EQ(Stored(), "");
}

// ---- push

class PushTest : public EngagementFixture {
 protected:
  RemotePushNotificationController& Controller(LocalPushService& service) {
    // The counter gives every controller a node name of its own, so a test can make a second one
    // to play the next start.
    auto& c = Add<RemotePushNotificationController>("Push" + std::to_string(++made));
    c.service = &service;
    c.appId = "app-guid";
    return c;
  }
  int made = 0;
};

TEST_F(PushTest, PermissionIsAskedOnceAndTheAnswerKept) {
  Server::SetIsUserLogined(true);
  LocalPushService service;
  Controller(service).StartPush();
  EXPECT_TRUE(service.Initialized());
  EXPECT_EQ(service.AppId(), "app-guid");
  ASSERT_TRUE(PopupOpen());
  EXPECT_EQ(Popup().MainBtnTitle, "Разрешить");
  PressMain();
  EXPECT_EQ(service.StoredPermission(), LocalPushService::Permission::Granted);
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::subscribe_to_push));
  auto data = DataOf(i);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[0], (std::pair<std::string, std::string>{"app_id", "app-guid"}));
  EXPECT_EQ(data[1].first, "subscriber_id");
  // The length is checked and the value is not, since the id is made on the device. The second
  // start below compares it with this one.
  EXPECT_EQ(data[1].second.size(), 32u);
  Ok(i);

  // The next start asks nothing and reports the same subscriber.
  LocalPushService again;
  Controller(again).StartPush();
  EXPECT_FALSE(PopupOpen());
  size_t j = Only();
  EXPECT_EQ(DataOf(j)[1].second, data[1].second);
}

TEST_F(PushTest, ADeniedPermissionReportsNothingAndIsNotAskedAgain) {
  Server::SetIsUserLogined(true);
  LocalPushService service;
  Controller(service).StartPush();
  PressSecond();
  EXPECT_EQ(service.StoredPermission(), LocalPushService::Permission::Denied);
  EXPECT_TRUE(Pending().empty());
  Controller(service).StartPush();
  EXPECT_FALSE(PopupOpen());
  // Calling the report directly must not get around the stored refusal.
  RemotePushNotificationController::SentSubscriberID();
  EXPECT_TRUE(Pending().empty());
}

TEST_F(PushTest, AScriptedRunAsksNothingUntilAnAnswerIsStored) {
  LocalPushService service;
  auto& c = Controller(service);
  // With askNow off the service is still initialised, but the question is held back, so a run
  // without a user does not stop at a popup.
  c.askNow = false;
  c.StartPush();
  EXPECT_TRUE(service.Initialized());
  EXPECT_FALSE(PopupOpen());
}

}  // namespace
}  // namespace lumora::test
