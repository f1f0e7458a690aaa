/*
 * Keeps a number within a range and shows it through the anchors of a fill and a handle node.
 * Pointer presses and drags become a fraction of the node's width, then a value, and pass through
 * Set, which limits, rounds, stores, redraws and optionally notifies.
 */
#include "engine/ui/slider.h"

#include <cmath>

#include "engine/core/node.h"
#include "engine/ui/ui_context.h"

namespace engine {

void Slider::SetMinValue(float v) {
  if (!std::isfinite(v) || v == min_) return;
  min_ = v;
  Set(value_, true);
  // Set returns early when the value is unchanged, yet its fraction depends on the range: 5 in 0
  // to 10 sits at 0.5, but in -10 to 10 at 0.75.
  UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
  if (!std::isfinite(v) || v == max_) return;
  max_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool v) {
  if (v == wholeNumbers_) return;
  wholeNumbers_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::NormalizedValue() const {
  if (max_ == min_) return 0;
  return Clamp01((value_ - min_) / (max_ - min_));
}

void Slider::SetNormalizedValue(float t) {
  if (!std::isfinite(t)) return;
  Set(Lerp(min_, max_, Clamp01(t)), true);
}

void Slider::Set(float v, bool notify) {
  if (!std::isfinite(v)) return;
  // The limits may be reversed; with min 10 and max 0, a value of 2.5 has the fraction 0.75.
  const float lo = std::min(min_, max_), hi = std::max(min_, max_);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers_) v = std::round(v);
  if (v == value_) return;
  value_ = v;
  UpdateVisuals();
  if (notify) onValueChanged(value_);
}

void Slider::SetFillRect(Node* n) {
  fill_ = NodeRef(n);
  UpdateVisuals();
}

void Slider::SetHandleRect(Node* n) {
  handle_ = NodeRef(n);
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  const float t = NormalizedValue();
  if (Node* f = fill_.Get()) {
    auto& r = f->Rect();
    r.anchorMin.x = 0;
    r.anchorMax.x = t;
    f->MarkLayoutDirty();
  }
  if (Node* h = handle_.Get()) {
    auto& r = h->Rect();
    r.anchorMin.x = r.anchorMax.x = t;
    h->MarkLayoutDirty();
  }
}

void Slider::FromPointer(Vec2 p) {
  const Rect r = WorldRect(GetNode());
  if (r.w <= 0) return;
  SetNormalizedValue((p.x - r.x) / r.w);
}

void Slider::OnPointerDown(PointerEventData& e) {
  if (IsInteractable()) FromPointer(e.position);
}

void Slider::OnInitializePotentialDrag(PointerEventData&) {}

void Slider::OnDrag(PointerEventData& e) {
  if (IsInteractable()) FromPointer(e.position);
}

}  // namespace engine
