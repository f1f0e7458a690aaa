/*
 * Keeps a widget's interactable and pressed state and shows it as a tint on its target graphic,
 * with state changes passing through UpdateLook. Button turns pointer events into its own events
 * on top of that state.
 */
#include "engine/ui/selectable.h"

#include "engine/core/node.h"
#include "engine/ui/canvas_group.h"

namespace engine {

void Selectable::SetInteractable(bool v) {
  if (v == interactable_) return;
  interactable_ = v;
  if (!v) pressed_ = false;
  UpdateLook();
}

bool Selectable::IsInteractable() const {
  return interactable_ && IsActiveAndEnabled() && GroupsAllowInteraction(GetNode());
}

Graphic* Selectable::TargetGraphic() const {
  // targetSet_ tells an explicit null from the default, and the weak pointer keeps a destroyed
  // graphic from being dereferenced.
  if (targetSet_) return targetLife_.expired() ? nullptr : target_;
  return GetNode().GetComponent<Graphic>();
}

void Selectable::SetTargetGraphic(Graphic* g) {
  if (auto* old = TargetGraphic()) old->SetStateTint(1, 1);
  target_ = g;
  targetLife_ = g ? g->Life() : std::weak_ptr<void>();
  targetSet_ = true;
  UpdateLook();
}

void Selectable::SetPressed(bool p) {
  if (p == pressed_) return;
  pressed_ = p;
  UpdateLook();
}

void Selectable::UpdateLook() {
  Graphic* g = TargetGraphic();
  if (!g) return;
  if (!interactable_)
    g->SetStateTint(1, 0.5f);
  else if (pressed_)
    g->SetStateTint(0.8f, 1);
  else
    g->SetStateTint(1, 1);
}

void Selectable::OnDisable() {
  pressed_ = false;
  UpdateLook();
}

void Button::Press() {
  if (IsInteractable()) onClick();
}

void Button::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  SetPressed(true);
  onPress();
}

void Button::OnPointerUp(PointerEventData&) {
  // Tests the pressed state, not interactability: if disabling already cleared the press,
  // onRelease does not fire.
  if (!IsPressed()) return;
  SetPressed(false);
  onRelease();
}

void Button::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) onClick();
}

void Button::OnPressBecameDrag(PointerEventData&) { onBeginDrag(); }

}  // namespace engine
