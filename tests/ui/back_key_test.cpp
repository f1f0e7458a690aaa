/*
 * Checks which part of the interface answers the back key. The home page and the login phone step
 * ask whether to quit, other pages return to the one they came from, and an open popup, side menu
 * or web view takes the key first. The tests open pages through hub in the order a user would,
 * press the key, then compare the open page and the state of the info popup. The timing test calls
 * PageBase::PressBackKey directly and advances time with Frame, where the others use Back.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/app_data.h"
#include "core/scene_links.h"
#include "tests/ui/ui_fixture.h"

namespace lumora::test {
namespace {

class BackKeyTest : public UiFixture {};

TEST_F(BackKeyTest, HomePageAsksToQuitAndOkEndsTheApp) {
  hub->ShowMainPage(false);
  Back();
  ASSERT_TRUE(InfoPopup::isOpened);
  EXPECT_EQ(InfoTitle(), "Уже уходите?");
  EXPECT_EQ(InfoText(), "Уверены, что хотите выйти из приложения?");
  EXPECT_TRUE(info->SecondBtn->ActiveSelf());
  // The second button declines, so the app must keep running. The next press has to ask again
  // before the main button can end it.
  info->PressSecondBtn();
  EXPECT_EQ(quits, 0);
  Back();
  info->PressMainBtn();
  EXPECT_EQ(quits, 1);
}

// The step text is used three times: to open the step, to compare it afterwards and to name the
// test case.
struct LoginStepCase {
  const char* step;
  bool asksToQuit;
};

class LoginBackKey : public UiFixture, public ::testing::WithParamInterface<LoginStepCase> {};

TEST_P(LoginBackKey, OnlyThePhoneStepAsksToQuit) {
  auto* login = Page(ScreenType::Login);
  hub->ShowLoginPage(false);
  login->ShowSubPage(std::string(GetParam().step));
  Back();
  EXPECT_EQ(InfoPopup::isOpened, GetParam().asksToQuit);
  EXPECT_EQ(Open(), login);
  // On the code and password steps the key changes nothing: no question, the same page and the
  // same step.
  EXPECT_EQ(login->CurrentSubPageId(), GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(Steps, LoginBackKey,
                         ::testing::Values(LoginStepCase{"phone", true}, LoginStepCase{"code", false},
                                           LoginStepCase{"password", false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.step); });

TEST_F(BackKeyTest, LoginPhoneStepShownByIndexAlsoAsksToQuit) {
  hub->ShowLoginPage(false);
  // Opens the step through the index overload, which must be recognised as the phone step just as
  // its name is.
  Page(ScreenType::Login)->ShowSubPage(0);
  Back();
  EXPECT_TRUE(InfoPopup::isOpened);
}

TEST_F(BackKeyTest, OtherPageGoesBackToThePageItCameFrom) {
  hub->ShowMainPage(false);
  hub->ShowWinnersPage(false);
  hub->ShowPlayInfoPage(false);
  Back();
  EXPECT_EQ(Open(), Page(ScreenType::Winners));
  Back();
  EXPECT_EQ(Open(), Page(ScreenType::MeinMenu));
  EXPECT_FALSE(InfoPopup::isOpened);
}

TEST_F(BackKeyTest, AnOpenPopupConsumesTheKey) {
  hub->ShowMainPage(false);
  hub->ShowWinnersPage(false);
  hub->ShowPopup(PopupType::Help);
  Back();
  EXPECT_FALSE(help->IsShown());
  EXPECT_EQ(Open(), Page(ScreenType::Winners));
  // The info popup consumes it too, but stays open: only its buttons close it.
  InfoPopup::Show("t", "x");
  Back();
  EXPECT_TRUE(InfoPopup::isOpened);
  EXPECT_EQ(Open(), Page(ScreenType::Winners));
}

TEST_F(BackKeyTest, HomePageClosesAnOpenPopupInsteadOfAskingToQuit) {
  hub->ShowMainPage(false);
  hub->ShowPopup(PopupType::RateUs);
  Back();
  EXPECT_FALSE(rateUs->IsShown());
  EXPECT_FALSE(InfoPopup::isOpened);
}

TEST_F(BackKeyTest, PressesWithinThreeTenthsOfASecondAreIgnored) {
  hub->ShowMainPage(false);
  hub->ShowWinnersPage(false);
  hub->ShowPlayInfoPage(false);
  PageBase::PressBackKey();
  EXPECT_EQ(Open(), Page(ScreenType::Winners));
  Frame(0.2);
  PageBase::PressBackKey();  // 0.2 s later: ignored
  EXPECT_EQ(Open(), Page(ScreenType::Winners));
  Frame(0.05);
  PageBase::PressBackKey();  // 0.25 s after the handled press: still ignored
  EXPECT_EQ(Open(), Page(ScreenType::Winners));
  Frame(0.06);
  // Ignored presses must not restart the interval. This one comes only 0.06 s after the last
  // ignored press, but 0.2 + 0.05 + 0.06 = 0.31 s after the handled one.
  PageBase::PressBackKey();  // 0.31 s: handled
  EXPECT_EQ(Open(), Page(ScreenType::MeinMenu));
}

TEST_F(BackKeyTest, OnePressIsHandledOnceWhenAPageAndItsStepAreOpen) {
  hub->ShowWinnersPage(false);
  hub->ShowLoginPage(false);
  Page(ScreenType::Login)->ShowSubPage(std::string("phone"));
  Back();
  EXPECT_TRUE(InfoPopup::isOpened);
  EXPECT_TRUE(InfoPopup::PopupsOrder.empty());  // one quit question, not two
}

TEST_F(BackKeyTest, EightBacksInARowLeadHomeAndHomeResetsTheCounter) {
  // Two pages that name each other as the previous one: back alone would bounce for ever.
  hub->ShowMainPage(false);
  hub->ShowWinnersPage(false);
  hub->ShowPage(ScreenType::Profile, false);
  Page(ScreenType::Winners)->PrevPage = Page(ScreenType::Profile);
  // Seven presses must stay away from the home page and the eighth must reach it. ASSERT_NE stops
  // at the first early arrival and names the press.
  for (int i = 1; i <= 7; ++i) {
    Back();
    ASSERT_NE(Open(), Page(ScreenType::MeinMenu)) << "press " << i;
  }
  Back();
  EXPECT_EQ(Open(), Page(ScreenType::MeinMenu));
  EXPECT_EQ(top->backTimesCountrer, 0);
}

TEST_F(BackKeyTest, SideMenuOpenTakesTheKeyAndCloses) {
  hub->ShowMainPage(false);
  hub->ShowWinnersPage(false);
  side->Show();
  Back();
  EXPECT_FALSE(SideMenuController::isOpen);
  EXPECT_EQ(Open(), Page(ScreenType::Winners));
}

TEST_F(BackKeyTest, AnOpenWebViewIsClosedFirst) {
  bool webViewOpen = true;
  auto& links = scene->Root().CreateChild("Services").AddComponent<SceneLinks>();
  // The exchange returns true once and false from then on, so the first press is used up by the
  // web view and the second reaches the page.
  links.Keep(links.tryCloseWebView.Provide([&] { return std::exchange(webViewOpen, false); }));
  hub->ShowMainPage(false);
  hub->ShowWinnersPage(false);
  Back();
  EXPECT_EQ(Open(), Page(ScreenType::Winners));
  Back();
  EXPECT_EQ(Open(), Page(ScreenType::MeinMenu));
}

TEST_F(BackKeyTest, NoOpenPageMeansTheKeyDoesNothing) {
  Back();
  EXPECT_EQ(Open(), nullptr);
  EXPECT_FALSE(InfoPopup::isOpened);
}

}  // namespace
}  // namespace lumora::test
