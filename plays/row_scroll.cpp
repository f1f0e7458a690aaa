/*
 * Shares drags between this row and the scroll area above it, and glides the row to a snap
 * position after its own drags. OnBeginDrag picks the receiver for the whole gesture and keeps it
 * in routed_; OnDrag and OnEndDrag follow that choice. A release with a stride set only raises
 * snapping_, and Update then does the moving frame by frame.
 */
#include "plays/row_scroll.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "ui/scroll_snap.h"

namespace lumora {

// The search starts at the parent, so the row cannot find itself.
engine::ScrollRect* RowScroll::Outer() const {
  engine::Node* parent = GetNode().Parent();
  return parent ? parent->GetComponentInParent<engine::ScrollRect>() : nullptr;
}

void RowScroll::OnInitializePotentialDrag(engine::PointerEventData& e) {
  ScrollRect::OnInitializePotentialDrag(e);
  // The direction is not known yet, so both get ready.
  if (auto* outer = Outer()) outer->OnInitializePotentialDrag(e);
}

void RowScroll::OnBeginDrag(engine::PointerEventData& e) {
  routed_ = nullptr;
  const engine::Vec2 d = e.position - e.pressPosition;
  // A move of (10, 12) goes to the outer area, (12, 10) or an exact diagonal stays here.
  if (std::fabs(d.y) > std::fabs(d.x)) {
    if (auto* outer = Outer()) {
      routed_ = outer;
      routedLife_ = outer->Life();
      outer->OnBeginDrag(e);
      return;
    }
  }
  ScrollRect::OnBeginDrag(e);
}

void RowScroll::OnDrag(engine::PointerEventData& e) {
  if (routed_) {
    // If the outer area is destroyed in mid-drag, the events are dropped; the row never began this
    // drag.
    if (!routedLife_.expired()) routed_->OnDrag(e);
    return;
  }
  ScrollRect::OnDrag(e);
}

void RowScroll::OnEndDrag(engine::PointerEventData& e) {
  if (routed_) {
    if (!routedLife_.expired()) routed_->OnEndDrag(e);
    routed_ = nullptr;
    return;
  }
  ScrollRect::OnEndDrag(e);
  if (stride <= 0) return;
  // The content moves left as the offset grows.
  flingVelocity_ = -Velocity().x;
  snapping_ = true;
}

float RowScroll::Offset() const { return ViewBounds().x - ContentBounds().x; }

float RowScroll::MaxOffset() const { return std::max(0.0f, ContentBounds().w - ViewBounds().w); }

void RowScroll::Update() {
  ScrollRect::Update();
  if (!snapping_ || IsDragging()) {
    snapping_ = snapping_ && !IsDragging();
    return;
  }
  engine::Node* content = Content();
  if (!content) {
    snapping_ = false;
    return;
  }
  StopMovement();
  const float offset = Offset();
  const float target = RowSnapOffset(offset, stride, MaxOffset(), flingVelocity_);
  // Each frame covers 14 times the frame time of the gap: at 60 frames a second, about 23 of 100
  // units. The cap of 1 stops a slow frame from overshooting, and a gap under 1 is closed whole.
  const float gap = target - offset;
  // An ease-out glide of about a fifth of a second.
  const float step = std::fabs(gap) < 1 ? gap : gap * std::min(1.0f, static_cast<float>(DeltaTime()) * 14);
  content->Rect().anchoredPosition.x -= step;
  content->MarkLayoutDirty();
  if (std::fabs(gap) < 1) snapping_ = false;
  onValueChanged(NormalizedPosition());
}

}  // namespace lumora
