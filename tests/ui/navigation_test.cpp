/*
 * Checks the hub's navigation: which page is open, where back leads, and how sub-pages, popups,
 * the registration check and logout react. The flag passed to calls such as ShowWinnersPage marks
 * a back move; a forward move records the page being left in PrevPage, a back move keeps what was
 * stored. A hidden page stays active until its hide animation ends, so tests that look at node
 * activity advance time with Frame. User state and the current page are static, and the tests set
 * the values their branch depends on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_data.h"
#include "core/scene_links.h"
#include "core/server.h"
#include "engine/core/log.h"
#include "tests/ui/ui_fixture.h"

namespace lumora::test {
namespace {

class NavigationTest : public UiFixture {};

TEST_F(NavigationTest, PagesStartHiddenAndShowPageOpensExactlyOne) {
  for (auto& [t, p] : pages) EXPECT_FALSE(p->GetNode().ActiveSelf()) << PageBase::ScreenTypeName(t);
  hub->ShowMainPage(false);
  hub->ShowWinnersPage(false);
  EXPECT_EQ(Open(), Page(ScreenType::Winners));
  EXPECT_EQ(PageWithSubPages::CurPage, Page(ScreenType::Winners));
  EXPECT_EQ(Page(ScreenType::Winners)->PrevPage, Page(ScreenType::MeinMenu));
  // The hidden page stays drawn for its hide animation, then goes inactive.
  EXPECT_TRUE(Page(ScreenType::MeinMenu)->GetNode().ActiveSelf());
  Frame(0.31);
  EXPECT_FALSE(Page(ScreenType::MeinMenu)->GetNode().ActiveSelf());
}

TEST_F(NavigationTest, HomePageEndsTheBackChain) {
  hub->ShowWinnersPage(false);
  // This is a forward move, which would normally record Winners as the previous page. Home is the
  // exception, so that back has nowhere further to go.
  hub->ShowMainPage(false);
  EXPECT_EQ(Page(ScreenType::MeinMenu)->PrevPage, nullptr);
}

TEST_F(NavigationTest, BackMovesKeepThePreviousPageAndRaiseShowFromBack) {
  int shows = 0, fromBack = 0;
  auto* winners = Page(ScreenType::Winners);
  winners->OnShow.Listen([&] { ++shows; });
  winners->OnShowFromBack.Listen([&] { ++fromBack; });
  hub->ShowMainPage(false);
  hub->ShowWinnersPage(false);
  hub->ShowPlayInfoPage(false);
  // Back from PlayInfo to Winners. If this stored the page being left, PrevPage would become
  // PlayInfo and further back moves would bounce between the two pages. The single OnShow comes
  // from the forward visit; this one raises OnShowFromBack instead.
  hub->ShowWinnersPage(true);
  EXPECT_EQ(winners->PrevPage, Page(ScreenType::MeinMenu));
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(fromBack, 1);
}

TEST_F(NavigationTest, ReshowingAPageSoonAfterHidingItKeepsItActive) {
  hub->ShowWinnersPage(false);
  hub->ShowPlayInfoPage(false);
  // Must be shorter than the hide animation, so that the page returns while its deactivation is
  // still pending. The later 0.5 is beyond the 0.31 after which a hidden page is inactive, so a
  // deactivation that was not cancelled would have happened by then.
  Frame(0.1);
  hub->ShowWinnersPage(true);
  Frame(0.5);
  EXPECT_TRUE(Page(ScreenType::Winners)->GetNode().ActiveSelf());
}

TEST_F(NavigationTest, ShowAnyPageByNameRaisesTheParameterEvent) {
  std::vector<std::string> params;
  Page(ScreenType::Winners)->OnOpenPagewithParamEvent.Listen([&](std::string p) { params.push_back(p); });
  hub->ShowAnyPage("Winners", "play-17");
  EXPECT_EQ(Open(), Page(ScreenType::Winners));
  EXPECT_EQ(params, std::vector<std::string>{"play-17"});
  // Both bad requests leave the open page alone, whether the name is unknown or no page answers to
  // it.
  hub->ShowAnyPage("NoSuchPage", "x");
  hub->ShowAnyPage("Stories", "x");  // a known name without a page in this scene
  EXPECT_EQ(Open(), Page(ScreenType::Winners));
}

TEST_F(NavigationTest, ScreenTypeNamesRoundTrip) {
  // Walks the enum by number, so its values must run from 0 without gaps, and a type lacking a
  // name of its own fails the round trip.
  for (int i = 0; i < PageBase::ScreenTypeCount; ++i) {
    auto t = static_cast<ScreenType>(i);
    EXPECT_EQ(PageBase::ParseScreenType(PageBase::ScreenTypeName(t)), t);
  }
  EXPECT_EQ(PageBase::ScreenTypeName(ScreenType::MeinMenu), "MeinMenu");
  EXPECT_EQ(PageBase::ScreenTypeName(ScreenType::Chat), "Chat");
  // Parsing is case-sensitive: a name in the wrong case gives no result.
  EXPECT_FALSE(PageBase::ParseScreenType("meinmenu"));
}

TEST_F(NavigationTest, SubPagesShowOneAtATime) {
  auto* login = Page(ScreenType::Login);
  ASSERT_EQ(login->subPages.size(), 3u);
  // Choosing by id is remembered in lastSubPageId; choosing by index, as below, changes the open
  // step but not the remembered one.
  login->ShowSubPage(std::string("code"));  // also opens the page
  EXPECT_EQ(Open(), login);
  EXPECT_EQ(login->OpenSubPage()->pageId, "code");
  EXPECT_EQ(login->lastSubPageId, "code");
  login->ShowSubPage(2);
  EXPECT_EQ(login->OpenSubPage()->pageId, "password");
  EXPECT_EQ(login->lastSubPageId, "code");
  login->ShowSubPage(7);  // out of range: ignored
  EXPECT_EQ(login->OpenSubPage()->pageId, "password");
  // Unlike an index out of range, an unknown id closes the open step and leaves none.
  login->ShowSubPage(std::string("nope"));
  EXPECT_EQ(login->OpenSubPage(), nullptr);
}

TEST_F(NavigationTest, BackToAPageShowsItsLastSubPage) {
  auto* login = Page(ScreenType::Login);
  int stepShows = 0;
  // Index 1 is the "code" step, so this counts its first showing and the one on return.
  login->subPages[1]->OnShow.Listen([&] { ++stepShows; });
  login->ShowSubPage(std::string("code"));
  hub->ShowWinnersPage(false);
  EXPECT_EQ(login->OpenSubPage(), nullptr);
  hub->ShowLoginPage(true);
  ASSERT_NE(login->OpenSubPage(), nullptr);
  EXPECT_EQ(login->OpenSubPage()->pageId, "code");
  EXPECT_EQ(stepShows, 2);  // a step reports OnShow on back moves too
  // With nothing remembered, a back move falls back to the first step.
  login->lastSubPageId.clear();
  hub->ShowWinnersPage(false);
  hub->ShowLoginPage(true);
  EXPECT_EQ(login->OpenSubPage()->pageId, "phone");
}

TEST_F(NavigationTest, ShowFirstPageClosesTheStartPopupAndTriesTheTutorial) {
  auto& initNode = scene->Root().Find("UI/Popups")->CreateChild("InitApp");
  auto& init = initNode.AddComponent<PopupBase>(PopupType::InitApp);
  // The popup was added after the fixture was built, so the hub has to gather its popups again
  // before ShowInitPopup can find it.
  hub->Collect();
  int tutorial = 0;
  auto& links = scene->Root().CreateChild("Services").AddComponent<SceneLinks>();
  links.Keep(links.tryShowStartTutorial.Provide([&] { ++tutorial; }));
  hub->FirstPage = ScreenType::MyPlays;
  hub->ShowInitPopup();
  EXPECT_TRUE(init.IsShown());
  EXPECT_EQ(hub->curPopup, &init);
  // One call closes the popup held in curPopup, opens the page named by FirstPage and asks for the
  // tutorial once.
  hub->ShowFirstPage(false);
  EXPECT_FALSE(init.IsShown());
  EXPECT_EQ(hub->curPopup, nullptr);
  EXPECT_EQ(Open(), Page(ScreenType::MyPlays));
  EXPECT_EQ(tutorial, 1);
}

TEST_F(NavigationTest, PopupTypeNoneHidesEveryPopup) {
  hub->ShowPopup(PopupType::Help);
  hub->ShowPopup(PopupType::RateUs);
  EXPECT_TRUE(help->IsShown());  // popups stack without closing each other
  // None names no popup, so there is nothing to return; the call serves to hide those that are
  // open.
  EXPECT_EQ(hub->ShowPopup(PopupType::None), nullptr);
  EXPECT_FALSE(help->IsShown());
  EXPECT_FALSE(rateUs->IsShown());
}

TEST_F(NavigationTest, TheInfoPopupStaysAboveLaterPopups) {
  InfoPopup::Show("t", "x");
  hub->ShowPopup(PopupType::Help);
  auto* parent = info->GetNode().Parent();
  // Above means last among its siblings. Showing Help must not move it past the info popup.
  EXPECT_EQ(parent->Child(parent->ChildCount() - 1), &info->GetNode());
  EXPECT_TRUE(help->IsShown());
}

TEST_F(NavigationTest, RateUsShowsOnceWhenPending) {
  AppData::SetNeedShowRatePopup(true);
  hub->TryShowRateUs(false);
  EXPECT_TRUE(rateUs->IsShown());
  EXPECT_FALSE(AppData::NeedShowRatePopup());
  rateUs->Hide();
  // The first showing used up the pending flag, so false now does nothing, while true below shows
  // the popup without a pending flag.
  hub->TryShowRateUs(false);
  EXPECT_FALSE(rateUs->IsShown());
  hub->TryShowRateUs(true);
  EXPECT_TRUE(rateUs->IsShown());
}

// The two counters are the events expected after the main button is pressed, not after the check
// itself.
struct GateCase {
  const char* name;
  bool registered;
  bool guest;
  const char* text;  // "" when no popup
  int logoutAndRegister, finishRegister;
};

// The fixture already derives from the test base class, so the parameter comes through
// WithParamInterface; TestWithParam would bring in that base a second time.
class RegistrationGate : public UiFixture, public ::testing::WithParamInterface<GateCase> {};

TEST_P(RegistrationGate, AsksForTheMissingStep) {
  const auto& c = GetParam();
  Server::SetIsUserHasFullyRegidtred(c.registered);
  AppData::SetGuestMode(c.guest);
  int logoutAndRegister = 0, finish = 0;
  hub->OnLogoutAndRegister.Listen([&] { ++logoutAndRegister; });
  hub->OnFinishRegisterOpen.Listen([&] { ++finish; });
  // The check both returns the answer and, when it is false, opens the popup, so it is called once
  // and its effects are read afterwards.
  EXPECT_EQ(hub->CheckRegistration(), c.registered);
  if (std::string(c.text).empty()) {
    EXPECT_FALSE(InfoPopup::isOpened);
    return;
  }
  ASSERT_TRUE(InfoPopup::isOpened);
  EXPECT_EQ(InfoTitle(), "ЗАВЕРШИТЕ РЕГИСТРАЦИЮ");
  EXPECT_EQ(InfoText(), c.text);
  EXPECT_EQ(info->Body->Rect().sizeDelta.y, 1300);
  EXPECT_EQ(info->MainBtnTitle->GetText(), "Завершить регистрацию");
  info->PressMainBtn();
  // The button depends on who is asking: a guest must log out and register from the start, while a
  // user with an incomplete account goes straight to finishing. Exactly one of the two events is
  // raised.
  EXPECT_EQ(logoutAndRegister, c.logoutAndRegister);
  EXPECT_EQ(finish, c.finishRegister);
  EXPECT_FALSE(InfoPopup::isOpened);
}

INSTANTIATE_TEST_SUITE_P(
    Users, RegistrationGate,
    ::testing::Values(
        GateCase{"Registered", true, false, "", 0, 0},
        GateCase{"Guest", false, true,
                 "Чтобы получать подарки и отправлять сообщения, необходимо зарегистрироваться с "
                 "номером телефона и завершить регистрацию в личном кабинете",
                 1, 0},
        GateCase{"Incomplete", false, false,
                 "Чтобы получать подарки и отправлять сообщения, необходимо завершить регистрацию в "
                 "личном кабинете",
                 0, 1}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(NavigationTest, LogoutClearsEveryStoreAndRestartsTheScene) {
  int told = 0;
  hub->silentLogout = [&] { ++told; };
  prefs->SetString("language", "Russian");
  // Stored as 0, so HasKey is what proves the removal; reading the value could not tell a missing
  // key from a stored zero default.
  prefs->SetInt("start_tutorial_on", 0);
  Server::SetUserPassword("secret");
  hub->Logout();
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(prefs->HasKey("language"));
  EXPECT_FALSE(prefs->HasKey("start_tutorial_on"));
  EXPECT_EQ(Server::UserPassword(), "");
  EXPECT_EQ(restarts, 1);
}

TEST_F(NavigationTest, BackFromRegistrationDependsOnTheSignIn) {
  int phone = 0, menu = 0;
  hub->OnBackFromRegistrationToPhone.Listen([&] { ++phone; });
  hub->OnBackFromRegistrationToMainMenu.Listen([&] { ++menu; });
  // The first call runs signed out and leads to the phone step; after the flag is set the same
  // call leads to the main menu. The final counts of one show that neither call raised both
  // events.
  hub->BackFromRegistration();
  Server::SetIsUserLogined(true);
  hub->BackFromRegistration();
  EXPECT_EQ(phone, 1);
  EXPECT_EQ(menu, 1);
}

}  // namespace
}  // namespace lumora::test
