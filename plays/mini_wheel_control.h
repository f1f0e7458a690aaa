#pragma once
#include <string>

#include "engine/core/component.h"

namespace engine {
class Node;
}

namespace lumora {

// The small wheel button of the home page: shown while a spin is granted, in its locked or
// unlocked look; tapping the unlocked look opens the wheel popup.
class MiniWheelControl : public engine::Component {
 public:
  MiniWheelControl();
  ~MiniWheelControl() override;

  engine::Node* WheelUnlocked = nullptr;
  engine::Node* WheelLocked = nullptr;
  engine::Node* About = nullptr;
  bool isOpen = false;

  // Refreshes the button from the stored wheel flags (hides the control when no spin waits).
  void CheckWheel();
  void ShowWheel();
  void ShowComment();

  // The scene's mini wheel (the popup refreshes it when a spin is sent); null when none.
  static MiniWheelControl* Current() { return current_; }

 private:
  static inline MiniWheelControl* current_ = nullptr;
  std::string unlockedText_;
};

}  // namespace lumora
