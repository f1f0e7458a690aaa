/*
 * Passes a Button's gestures on to the component's own events. The button is looked up and
 * connected in Awake, so one assigned later is not wired.
 */
#include "ui/buttons.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/selectable.h"

namespace lumora {

void ButtonEvent::Awake() {
  if (!button) button = GetNode().GetComponent<engine::Button>();
  if (!button) {
    engine::Log("[LOG][UI] ButtonEvent without a button on " + GetNode().Name());
    return;
  }
  click_ = button->onClick.Connect(Guard([this] { OnClickAction(&GetNode()); }));
  press_ = button->onPress.Connect(Guard([this] { OnPress(); }));
  release_ = button->onRelease.Connect(Guard([this] { OnReleaseOutside(); }));
  drag_ = button->onBeginDrag.Connect(Guard([this] { OnDrag(); }));
}

void ButtonWithParameter::Awake() {
  if (!button) button = GetNode().GetComponent<engine::Button>();
  if (button) click_ = button->onClick.Connect(Guard([this] { Click(); }));
}

void ButtonWithParameter::Click() {
  // A click with an empty Value is dropped, so listeners never get an empty string.
  if (!Value.empty()) onClick(Value);
}

}  // namespace lumora
