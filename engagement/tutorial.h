#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace lumora {

class StateMachine;

// First-run hints: which hint shows is decided by stored flags; each tutorial can be skipped for
// good, and all of them switched on again.
class TutorialController : public engine::Component {
 public:
  StateMachine* StartTutorialUI = nullptr;
  StateMachine* MultyPlayTutorialUI = nullptr;
  StateMachine* DonatePlayTutorialUI = nullptr;
  engine::Event<> OnStartTutorialComplete, OnMultiPlayTutorialComplete, OnDonatePlayTutorialComplete;
  bool enabled = true;  // false: no hint is shown at all (scripted runs)
  std::function<void()> showFirstPage;

  static constexpr const char* start_tutorial_on = "start_tutorial_on";
  static constexpr const char* tutorial_brgin_showed = "tutorial_brgin_showed";
  static constexpr const char* join_play_tutorial_showed = "join_play_tutorial_showed";
  static constexpr const char* progress_play_tutorial_on = "progress_play_tutorial_on";
  static constexpr const char* donate_play_tutorial_on = "donate_play_tutorial_on";
  static constexpr const char* tutorial_play_complete = "tutorial_play_complete";
  static constexpr const char* kFirstState = "first";

  void TryShowStartTutorial();
  void SetFirstAsViewed();
  void TryShowPlay();
  void TryShowRulles();
  void ShowRegistredPlay();
  void TryShowRullesBack();
  void TryShowBtnMenu();
  void TryShowSideMenu();
  void TryShowProgressPlayTutorial();
  void TryShowDonatePlayTutorial();
  bool NeedShowAll() const;
  bool NeedShowProgressPlayAtAll() const;
  bool NeedShowDonatePlayAtAll() const;
  void CloseForever();
  void CloseProgressForever();
  void CloseDonateForever();
  void Complete();
  void CompletePregressPlayTutorial();
  void CompleteDonatePlayTutorial();
  void ResetAllTutorials();
  // Hides a hint without changing a flag ("Понятно").
  void HideHint(StateMachine* view);
  // A hint the play pages ask for by name: "play", "rules", "registered_play", "progress_play",
  // "donation_play".
  void OnHint(const std::string& name);

  static bool Flag(const char* key, int64_t fallback);
  static void SetFlag(const char* key, int64_t value);

 protected:
  void Start() override;

 private:
  static bool Showing(const StateMachine* view);
  void ShowAt(StateMachine* view, const std::string& state);
  void AskToSkip(std::function<void()> complete);
};

}  // namespace lumora
