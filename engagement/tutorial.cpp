/*
 * Chooses which hint state to show from integer flags kept in the stored preferences. Three views
 * each have an "on" flag that counts as set until it is cleared; the start tutorial also keeps
 * progress flags that decide which of its states may follow. Requests come in through the TryShow
 * methods or by name through OnHint, and pass through ShowAt. Skipping asks for confirmation
 * first, then hides the view, raises its event and clears its "on" flag.
 */
#include "engagement/tutorial.h"

#include "core/info_popup_data.h"
#include "core/server.h"
#include "core/storage.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/platform/preferences.h"
#include "ui/info_popup.h"
#include "ui/state_machine.h"

namespace lumora {

// Only a stored 1 counts as set. The fallback decides for a key with no value: the "on" flags use
// 1, so tutorials start switched on, and the progress flags use 0.
bool TutorialController::Flag(const char* key, int64_t fallback) {
  return Storage::Prefs().GetInt(key, fallback) == 1;
}

void TutorialController::SetFlag(const char* key, int64_t value) {
  Storage::Prefs().SetInt(key, value);
  Storage::Prefs().Flush();
}

bool TutorialController::NeedShowAll() const { return Flag(start_tutorial_on, 1); }
bool TutorialController::NeedShowProgressPlayAtAll() const { return Flag(progress_play_tutorial_on, 1); }
bool TutorialController::NeedShowDonatePlayAtAll() const { return Flag(donate_play_tutorial_on, 1); }

// Asks for activity in the whole hierarchy, so a view under a hidden parent does not count as
// showing.
bool TutorialController::Showing(const StateMachine* view) {
  return view && view->GetNode().ActiveInHierarchy();
}

// Hides a start view that the scene left active although its tutorial is already switched off.
void TutorialController::Start() {
  if (!NeedShowAll() && StartTutorialUI) StartTutorialUI->GetNode().SetActive(false);
}

// The enabled tested here is this controller's own switch, separate from the component's
// SetEnabled. kFirstState is a marker for whatever state the view begins with; it is not passed on
// as a state name.
void TutorialController::ShowAt(StateMachine* view, const std::string& state) {
  if (!view || !enabled) return;
  view->GetNode().SetActive(true);
  view->GetNode().SetAsLastSibling();
  if (state == kFirstState)
    view->ActivateFirstState();
  else
    view->ActivateState(state);
  view->GetNode().MarkLayoutDirty();
}

void TutorialController::HideHint(StateMachine* view) {
  if (view) view->GetNode().SetActive(false);
}

void TutorialController::TryShowStartTutorial() {
  engine::Log("[LOG][HINT] TryStartTutorial");
  const bool signedIn = Server::IsUserLogined();
  // With no flags stored, a signed-in user gets the first state. Once that is marked as viewed
  // nothing shows here until a play or rules hint has set its flag; from then on the menu button
  // hint shows.
  if (signedIn && NeedShowAll() && !Flag(tutorial_brgin_showed, 0) && !Showing(StartTutorialUI)) {
    ShowAt(StartTutorialUI, kFirstState);
  } else if (signedIn && NeedShowAll() &&
             (Flag(join_play_tutorial_showed, 0) || Flag(tutorial_play_complete, 0))) {
    ShowAt(StartTutorialUI, "menu_btn");
  }
}

// TryShowStartTutorial does not set this flag itself, so the first state can return on later calls
// until this method runs.
void TutorialController::SetFirstAsViewed() { SetFlag(tutorial_brgin_showed, 1); }

// Runs once: join_play_tutorial_showed blocks a second call. TryShowRulles shares that flag, so
// whichever of the two comes first also blocks the other.
void TutorialController::TryShowPlay() {
  engine::Log("[LOG][HINT] TryShowPlay");
  if (!NeedShowAll() || Flag(join_play_tutorial_showed, 0)) return;
  ShowAt(StartTutorialUI, Server::IsUserHasFullyRegidtred() ? "join" : "play");
  SetFlag(join_play_tutorial_showed, 1);
  SetFlag(tutorial_play_complete, 1);
}

void TutorialController::TryShowRulles() {
  if (!NeedShowAll() || Flag(join_play_tutorial_showed, 0)) return;
  SetFlag(join_play_tutorial_showed, 1);
  ShowAt(StartTutorialUI, "registred");
}

// Does not look at join_play_tutorial_showed, so it shows on every call while the start tutorial
// is on.
void TutorialController::ShowRegistredPlay() {
  engine::Log("[LOG][HINT] ShowRegistredPlay");
  if (!NeedShowAll()) return;
  ShowAt(StartTutorialUI, "registred");
  SetFlag(tutorial_play_complete, 1);
}

void TutorialController::TryShowRullesBack() {
  engine::Log("[LOG][HINT] TryShowRullesBack");
  if (NeedShowAll()) ShowAt(StartTutorialUI, "back_btn");
}

void TutorialController::TryShowBtnMenu() {
  engine::Log(std::string("[LOG][TUTORIAL] NeedShowAll ") + (NeedShowAll() ? "True" : "False"));
  engine::Log("[LOG][TUTORIAL] tutorial_play_complete " +
              std::to_string(Storage::Prefs().GetInt(tutorial_play_complete, 0)));
  // Either flag is enough, because TryShowRulles sets only join_play_tutorial_showed and
  // ShowRegistredPlay only tutorial_play_complete.
  if (NeedShowAll() && (Flag(tutorial_play_complete, 0) || Flag(join_play_tutorial_showed, 0)))
    ShowAt(StartTutorialUI, "menu_btn");
}

void TutorialController::TryShowSideMenu() {
  engine::Log(std::string("[LOG][TUTORIAL] NeedShowAll ") + (NeedShowAll() ? "True" : "False"));
  engine::Log("[LOG][TUTORIAL] tutorial_play_complete " +
              std::to_string(Storage::Prefs().GetInt(tutorial_play_complete, 0)));
  if (NeedShowAll() && (Flag(tutorial_play_complete, 0) || Flag(join_play_tutorial_showed, 0)))
    ShowAt(StartTutorialUI, "menu");
}

// The start tutorial has priority: a request made while its view is showing is dropped, not
// queued. Otherwise the hint returns on each call until its "on" flag is cleared.
void TutorialController::TryShowProgressPlayTutorial() {
  engine::Log("[LOG][HINT] TryShowProgressPlayTutorial");
  if (Server::IsUserLogined() && NeedShowProgressPlayAtAll() && !Showing(StartTutorialUI))
    ShowAt(MultyPlayTutorialUI, kFirstState);
}

void TutorialController::TryShowDonatePlayTutorial() {
  engine::Log("[LOG][HINT] TryShowProgressPlayTutorial");
  if (Server::IsUserLogined() && NeedShowDonatePlayAtAll() && !Showing(StartTutorialUI))
    ShowAt(DonatePlayTutorialUI, kFirstState);
}

// The callers' lambdas hold a bare this; the Guard here keeps them from running if the popup is
// answered after the controller is destroyed.
void TutorialController::AskToSkip(std::function<void()> complete) {
  InfoPopup::Show(InfoPopupData(
      "Пропустить обучение?", "Повторно Вы сможете включить подсказки в разделе: «Личные данные»", 0,
      "Да, пропустить!", "Нет, продолжить!", "", Guard(std::move(complete)), {}, true, true));
}

void TutorialController::CloseForever() {
  engine::Log("[LOG][HINT] CloseForever");
  AskToSkip([this] { Complete(); });
}

void TutorialController::CloseProgressForever() {
  engine::Log("[LOG][HINT] CloseProgressForever");
  AskToSkip([this] { CompletePregressPlayTutorial(); });
}

void TutorialController::CloseDonateForever() {
  engine::Log("[LOG][HINT] CloseProgressForever");
  AskToSkip([this] { CompleteDonatePlayTutorial(); });
}

// The view is hidden before the event, so a listener can open another tutorial without Showing()
// blocking it. The flag is cleared last: inside listeners NeedShowAll() still returns true.
void TutorialController::Complete() {
  HideHint(StartTutorialUI);
  OnStartTutorialComplete();
  SetFlag(start_tutorial_on, 0);
}

void TutorialController::CompletePregressPlayTutorial() {
  HideHint(MultyPlayTutorialUI);
  OnMultiPlayTutorialComplete();
  SetFlag(progress_play_tutorial_on, 0);
}

void TutorialController::CompleteDonatePlayTutorial() {
  HideHint(DonatePlayTutorialUI);
  OnDonatePlayTutorialComplete();
  SetFlag(donate_play_tutorial_on, 0);
}

void TutorialController::ResetAllTutorials() {
  InfoPopup::Show(InfoPopupData("Подсказки", "Вызвать Mr. Orrin?", 0, "ДА!", "Нет, спасибо.", "",
                                Guard([this] {
                                  // These are the same values the fallbacks give when nothing is
                                  // stored, so the hints run as they do for a new user.
                                  SetFlag(start_tutorial_on, 1);
                                  SetFlag(progress_play_tutorial_on, 1);
                                  SetFlag(donate_play_tutorial_on, 1);
                                  SetFlag(tutorial_play_complete, 0);
                                  SetFlag(tutorial_brgin_showed, 0);
                                  SetFlag(join_play_tutorial_showed, 0);
                                  // Comes after the flags, so a hint requested while the page
                                  // opens already reads the reset values.
                                  if (showFirstPage) showFirstPage();
                                }),
                                {}, true, true));
}

void TutorialController::OnHint(const std::string& name) {
  if (name == "play")
    TryShowPlay();
  else if (name == "rules")
    TryShowRulles();
  else if (name == "registered_play")
    ShowRegistredPlay();
  else if (name == "progress_play")
    TryShowProgressPlayTutorial();
  else if (name == "donation_play")
    TryShowDonatePlayTutorial();
  else
    engine::Log("[LOG][HINT] unknown hint " + name);
}

}  // namespace lumora
