#include "plays/mini_wheel_control.h"

#include "core/app_data.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "ui/ui_controller.h"

namespace lumora {

// Registered from construction: the control may sit on a node that starts hidden.
MiniWheelControl::MiniWheelControl() { current_ = this; }

MiniWheelControl::~MiniWheelControl() {
  if (current_ == this) current_ = nullptr;
}

void MiniWheelControl::CheckWheel() {
  const std::string id = AppData::WheelId();
  const bool granted = !id.empty() && id != "0";
  const bool locked = AppData::isWheeLocked();
  if (WheelLocked) WheelLocked->SetActive(locked);
  if (WheelUnlocked) WheelUnlocked->SetActive(!locked);
  // A locked wheel has no spin to offer: its explanation must not say there is one.
  if (engine::Node* text = About ? About->Find("Text") : nullptr) {
    if (auto* label = text->GetComponent<engine::Label>()) {
      if (unlockedText_.empty()) unlockedText_ = label->GetText();
      label->SetText(
          locked ? "Колесо фортуны пока закрыто. Оно откроется позже, и тогда его можно будет крутить."
                 : unlockedText_);
    }
  }
  GetNode().SetActive(granted);
}

void MiniWheelControl::ShowWheel() {
  if (auto* hub = UIController::instance) hub->TryShowWheelOfFortune(false);
}

void MiniWheelControl::ShowComment() {
  isOpen = !isOpen;
  if (About) About->SetActive(isOpen);
}

}  // namespace lumora
