// First-run hints: the stored flags each step changes, skipping and switching them on again.
#include "engagement/tutorial.h"

#include <gtest/gtest.h>

#include "core/server.h"
#include "core/storage.h"
#include "engine/core/node.h"
#include "engine/platform/preferences.h"
#include "tests/engagement/engagement_fixture.h"
#include "ui/state_machine.h"

namespace lumora::test {
namespace {

using T = TutorialController;

// Builds a controller with three hint views, each a state machine over empty child nodes. The
// tests call the controller directly and then read two things: the state a view shows and the six
// stored flags.
class TutorialTest : public EngagementFixture {
 protected:
  void SetUp() override {
    EngagementFixture::SetUp();
    auto& node = scene->Root().CreateChild("Tutorial");
    tutorial = &node.AddComponent<TutorialController>();
    // The controller picks states by these names, so they must be spelled as it spells them,
    // "registred" included. A hint passed to OnHint may have another name than the state it shows.
    tutorial->StartTutorialUI =
        &View(node, "Start", {"first", "menu_btn", "registred", "join", "play", "back_btn", "menu"});
    tutorial->MultyPlayTutorialUI = &View(node, "Multy", {"first"});
    tutorial->DonatePlayTutorialUI = &View(node, "Donate", {"first"});
    tutorial->showFirstPage = [this] { tutorial->TryShowStartTutorial(); };
    Frame();
  }
  StateMachine& View(engine::Node& parent, const std::string& name, std::vector<std::string> states) {
    auto& view = parent.CreateChild(name);
    auto& machine = view.AddComponent<StateMachine>();
    for (const auto& s : states) machine.AddState(s, view.CreateChild(s));
    // Hidden once its states are in place, so that a test starts with no hint showing.
    view.SetActive(false);
    return machine;
  }
  // The state shown by a view, "" when it is hidden.
  static std::string Shown(const StateMachine* view) {
    // The node's own active flag decides first, since a hidden view's machine may still hold the
    // state it showed last.
    return view->GetNode().ActiveSelf() ? view->ActiveStateId() : "";
  }
  // Reads the flags in a fixed order that the tests index into: 0 start tutorial on, 1 its
  // beginning showed, 2 join or play hint showed, 3 progress play on, 4 donate play on, 5 play
  // part complete. A key not yet stored reads as 1 for the three "on" flags and 0 for the others,
  // which gives kDefaults on an empty store.
  static std::vector<int64_t> Flags() {
    std::vector<int64_t> out;
    for (const char* key :
         {T::start_tutorial_on, T::tutorial_brgin_showed, T::join_play_tutorial_showed,
          T::progress_play_tutorial_on, T::donate_play_tutorial_on, T::tutorial_play_complete})
      out.push_back(Storage::Prefs().GetInt(key, key == T::start_tutorial_on ||
                                                         key == T::progress_play_tutorial_on ||
                                                         key == T::donate_play_tutorial_on
                                                     ? 1
                                                     : 0));
    return out;
  }
  static inline const std::vector<int64_t> kDefaults{1, 0, 0, 1, 1, 0};

  TutorialController* tutorial = nullptr;
};

TEST_F(TutorialTest, ASignedOutUserSeesNoHintAndASignedInOneTheFirst) {
  Server::SetIsUserLogined(false);
  tutorial->TryShowStartTutorial();
  EXPECT_EQ(Shown(tutorial->StartTutorialUI), "");
  Server::SetIsUserLogined(true);
  tutorial->TryShowStartTutorial();
  EXPECT_EQ(Shown(tutorial->StartTutorialUI), "first");
  EXPECT_EQ(Flags(), kDefaults);
}

TEST_F(TutorialTest, ThePlayPartMovesTheFlagsAlong) {
  Server::SetIsUserLogined(true);
  // This choice selects the hint for "play": a user without a full registration gets the "play"
  // state, one with it gets "join".
  Server::SetIsUserHasFullyRegidtred(false);
  tutorial->TryShowStartTutorial();
  tutorial->SetFirstAsViewed();
  tutorial->HideHint(tutorial->StartTutorialUI);
  // Marking the first hint as viewed changes flag 1 alone; showing it had changed nothing.
  EXPECT_EQ(Flags(), (std::vector<int64_t>{1, 1, 0, 1, 1, 0}));
  tutorial->OnHint("play");
  EXPECT_EQ(Shown(tutorial->StartTutorialUI), "play");
  // Showing the play hint sets two flags at once, 2 (hint showed) and 5 (play part complete).
  EXPECT_EQ(Flags(), (std::vector<int64_t>{1, 1, 1, 1, 1, 1}));
  // The play-page hint is shown once.
  tutorial->HideHint(tutorial->StartTutorialUI);
  tutorial->OnHint("play");
  EXPECT_EQ(Shown(tutorial->StartTutorialUI), "");
  tutorial->OnHint("registered_play");
  // The hint name "registered_play" is mapped to the state "registred".
  EXPECT_EQ(Shown(tutorial->StartTutorialUI), "registred");
  tutorial->TryShowRullesBack();
  EXPECT_EQ(Shown(tutorial->StartTutorialUI), "back_btn");
  tutorial->TryShowBtnMenu();
  EXPECT_EQ(Shown(tutorial->StartTutorialUI), "menu_btn");
  tutorial->TryShowSideMenu();
  EXPECT_EQ(Shown(tutorial->StartTutorialUI), "menu");
  // Back on the first page the menu hint comes again until the tutorial is complete.
  tutorial->HideHint(tutorial->StartTutorialUI);
  tutorial->TryShowStartTutorial();
  // With the play part complete and the start tutorial still on, the first page leads to
  // "menu_btn" and not back to "first".
  EXPECT_EQ(Shown(tutorial->StartTutorialUI), "menu_btn");
  tutorial->Complete();
  EXPECT_EQ(Shown(tutorial->StartTutorialUI), "");
  // Complete turns start_tutorial_on off, and that is what silences the next TryShowStartTutorial.
  EXPECT_EQ(Flags()[0], 0);
  tutorial->TryShowStartTutorial();
  EXPECT_EQ(Shown(tutorial->StartTutorialUI), "");
}

TEST_F(TutorialTest, AProfileCompleteUserIsShownTheJoinHint) {
  Server::SetIsUserLogined(true);
  Server::SetIsUserHasFullyRegidtred(true);
  tutorial->OnHint("play");
  EXPECT_EQ(Shown(tutorial->StartTutorialUI), "join");
}

TEST_F(TutorialTest, SkippingTheStartTutorialLeavesTheTeamPlayOne) {
  Server::SetIsUserLogined(true);
  tutorial->TryShowStartTutorial();
  // CloseForever only asks. The view closes and the flag changes once the main button is pressed.
  tutorial->CloseForever();
  ASSERT_TRUE(PopupOpen());
  EXPECT_EQ(Popup().title, "Пропустить обучение?");
  EXPECT_EQ(Popup().MainBtnTitle, "Да, пропустить!");
  EXPECT_EQ(Popup().SecondBtnTitle, "Нет, продолжить!");
  PressMain();
  EXPECT_EQ(Shown(tutorial->StartTutorialUI), "");
  // Only flag 0 drops. Flags 3 and 4 belong to the team and donation tutorials and stay on, so
  // those hints can still come.
  EXPECT_EQ(Flags(), (std::vector<int64_t>{0, 0, 0, 1, 1, 0}));
  tutorial->OnHint("progress_play");
  EXPECT_EQ(Shown(tutorial->MultyPlayTutorialUI), "first");
  // "Нет, продолжить!" keeps the tutorial.
  tutorial->CloseProgressForever();
  PressSecond();
  EXPECT_EQ(Flags()[3], 1);
  tutorial->CloseProgressForever();
  PressMain();
  EXPECT_EQ(Flags()[3], 0);
  EXPECT_EQ(Shown(tutorial->MultyPlayTutorialUI), "");
  tutorial->OnHint("progress_play");
  EXPECT_EQ(Shown(tutorial->MultyPlayTutorialUI), "");
  // Each play tutorial has a flag of its own: progress play is off by now, yet the donation hint
  // still shows.
  tutorial->OnHint("donation_play");
  EXPECT_EQ(Shown(tutorial->DonatePlayTutorialUI), "first");
}

TEST_F(TutorialTest, APlayTutorialWaitsWhileTheStartTutorialShows) {
  Server::SetIsUserLogined(true);
  tutorial->TryShowStartTutorial();
  tutorial->OnHint("donation_play");
  // The donation flag is still at its default of 1, so the start hint on screen is what holds this
  // one back.
  EXPECT_EQ(Shown(tutorial->DonatePlayTutorialUI), "");
}

TEST_F(TutorialTest, SwitchingHintsOnAgainRestoresEveryFlagAndTheFirstHint) {
  Server::SetIsUserLogined(true);
  // The two loops store the opposite of each default, 0 1 1 0 0 1, so a flag that the reset forgot
  // would show up in the comparison.
  for (const char* key : {T::start_tutorial_on, T::progress_play_tutorial_on, T::donate_play_tutorial_on})
    T::SetFlag(key, 0);
  for (const char* key : {T::tutorial_brgin_showed, T::join_play_tutorial_showed, T::tutorial_play_complete})
    T::SetFlag(key, 1);
  tutorial->ResetAllTutorials();
  EXPECT_EQ(Popup().title, "Подсказки");
  EXPECT_EQ(Popup().infoText, "Вызвать Mr. Orrin?");
  PressSecond();
  // Declining leaves the inverted flags exactly as they were.
  EXPECT_EQ(Flags(), (std::vector<int64_t>{0, 1, 1, 0, 0, 1}));
  tutorial->ResetAllTutorials();
  PressMain();
  EXPECT_EQ(Flags(), kDefaults);
  EXPECT_EQ(Shown(tutorial->StartTutorialUI), "first");
}

TEST_F(TutorialTest, HintsSwitchedOffForTheRunShowNothing) {
  Server::SetIsUserLogined(true);
  // The user is signed in and the flags are at their defaults, so this switch alone keeps the hint
  // away.
  tutorial->enabled = false;
  tutorial->TryShowStartTutorial();
  EXPECT_EQ(Shown(tutorial->StartTutorialUI), "");
}

}  // namespace
}  // namespace lumora::test
