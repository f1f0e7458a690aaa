/*
 * Scrolls a content node behind a view by rewriting its anchoredPosition. Drag and wheel handlers
 * move the content at once; Update then springs it back from past an edge or lets it glide,
 * measures the drag's speed and reports changes through onValueChanged. Both rely on
 * CalculateOffset for the shift that brings the content back over the view. Bounds depend on
 * layout, so OnBeginDrag, OnScroll and Update call EnsureLayout before measuring.
 */
#include "engine/ui/scroll_rect.h"

#include <cmath>
#include <limits>

#include "engine/core/node.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_context.h"

namespace engine {
namespace {

float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float Lo(const Rect& r, int axis) { return axis == 0 ? r.x : r.y; }
float Size(const Rect& r, int axis) { return axis == 0 ? r.w : r.h; }

// How far a drag past the edge moves the content: less and less the farther it goes.
float RubberDelta(float over, float viewSize) {
  if (viewSize <= 0) return 0;
  // The result keeps the sign of over and stays below viewSize: 100 past the edge of a 400 view
  // gives (1 - 1 / 1.1375) * 400, about 48.
  return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

// Critically damped spring towards target (the usual game-engine smooth damp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2 / smoothTime;
  const float x = omega * dt;
  const float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // A step that would cross the target lands on it and drops the speed, so the spring does not
  // swing back.
  if ((target - current > 0) == (output > target)) {
    output = target;
    velocity = 0;
  }
  return output;
}

bool Near(const Rect& a, const Rect& b) {
  auto n = [](float p, float q) { return std::fabs(p - q) < 0.01f; };
  return n(a.x, b.x) && n(a.y, b.y) && n(a.w, b.w) && n(a.h, b.h);
}

}  // namespace

Rect ScrollRect::ViewBounds() const {
  Node* v = viewport_.Get();
  return WorldRect(v ? *v : GetNode());
}

Rect ScrollRect::ContentBounds() const {
  Node* c = content_.Get();
  if (!c) return ViewBounds();
  Rect b = WorldRect(*c);
  const Rect v = ViewBounds();
  const Vec2 pivot = c->Rect().pivot;
  // Content smaller than the view rests where its pivot says (a top pivot keeps it at the top).
  if (b.w < v.w) {
    const float centre = b.x + b.w / 2 - (v.w - b.w) * (pivot.x - 0.5f);
    b.x = centre - v.w / 2;
    b.w = v.w;
  }
  if (b.h < v.h) {
    // The rect grows on the side the pivot leaves free. Content 100 high at the top of a view from
    // 0 to 400 becomes 0 to 400 with pivot.y 0 and stays put; with pivot.y 1 it becomes -300 to
    // 100, and CalculateOffset asks for a move of 300 down.
    const float centre = b.y + b.h / 2 - (v.h - b.h) * (pivot.y - 0.5f);
    b.y = centre - v.h / 2;
    b.h = v.h;
  }
  return b;
}

// Treats the content as already moved by delta and returns the further shift that closes a gap at
// an edge. ContentBounds is at least as large as the view, so at most one edge per axis can show a
// gap. With a view from 0 to 400 and content from -620 to 380, the offset is 20.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
  Vec2 offset;
  if (movementType_ == ScrollMovementType::Unrestricted || !content_.Get()) return offset;
  const Rect v = ViewBounds();
  const Rect c = ContentBounds();
  for (int axis = 0; axis < 2; ++axis) {
    if (axis == 0 ? !horizontal_ : !vertical_) continue;
    const float min = Lo(c, axis) + At(delta, axis);
    const float max = min + Size(c, axis);
    const float vmin = Lo(v, axis), vmax = vmin + Size(v, axis);
    if (min > vmin)
      At(offset, axis) = vmin - min;
    else if (max < vmax)
      At(offset, axis) = vmax - max;
    // Rounding noise of the rect arithmetic is no reason to move.
    if (std::fabs(At(offset, axis)) < 0.001f) At(offset, axis) = 0;
  }
  return offset;
}

// A locked axis keeps its current value; a non-finite coordinate on a free axis rejects the whole
// move.
void ScrollRect::SetContentPosition(Vec2 p) {
  Node* c = content_.Get();
  if (!c) return;
  Vec2& pos = c->Rect().anchoredPosition;
  if (!horizontal_) p.x = pos.x;
  if (!vertical_) p.y = pos.y;
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  pos = p;
}

void ScrollRect::EnsureLayout() {
  if (Node* c = content_.Get(); c && c->LayoutDirty()) UiLayout::Rebuild(*c);
}

void ScrollRect::OnEnable() { havePrev_ = false; }

void ScrollRect::OnDisable() {
  dragging_ = false;
  scrolling_ = false;
  velocity_ = {};
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  Node* c = content_.Get();
  if (!c || !IsActiveAndEnabled()) return;
  EnsureLayout();
  dragging_ = true;
  dragPointer_ = e.pointerId;
  // OnDrag works from these start points instead of adding up steps, so the rubber resistance does
  // not compound from event to event.
  pointerStart_ = e.position;
  contentStart_ = c->Rect().anchoredPosition;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  Node* c = content_.Get();
  if (!dragging_ || e.pointerId != dragPointer_ || !c) return;
  const Vec2 current = c->Rect().anchoredPosition;
  Vec2 position = contentStart_ + (e.position - pointerStart_);
  const Vec2 offset = CalculateOffset(position - current);
  // An overshooting position is now at the edge, where Clamped leaves it; Elastic gives a damped
  // part of the overshoot back below.
  position = position + offset;
  if (movementType_ == ScrollMovementType::Elastic) {
    const Rect v = ViewBounds();
    if (offset.x != 0) position.x -= RubberDelta(offset.x, v.w);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, v.h);
  }
  SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.pointerId == dragPointer_) dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
  Node* c = content_.Get();
  if (!c || !IsActiveAndEnabled()) return;
  EnsureLayout();
  Vec2 delta = e.scrollDelta;
  if (vertical_ && !horizontal_) {
    // A mostly sideways wheel still scrolls a vertical view: (3, 1) becomes (0, -3).
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = -delta.x;
    delta.x = 0;
  }
  if (horizontal_ && !vertical_) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  // Makes the next Update use a three times slower spring, so the return does not fight the wheel;
  // Update clears it at its end.
  scrolling_ = true;
  const Vec2 current = c->Rect().anchoredPosition;
  Vec2 position = current + delta * scrollSensitivity_;
  if (movementType_ == ScrollMovementType::Clamped) position = position + CalculateOffset(position - current);
  SetContentPosition(position);
}

void ScrollRect::Update() {
  Node* c = content_.Get();
  if (!c) return;
  EnsureLayout();
  const float dt = static_cast<float>(DeltaTime());
  const Vec2 offset = CalculateOffset({});
  if (dt > 0 && !dragging_ && (offset != Vec2{} || velocity_ != Vec2{})) {
    const Vec2 current = c->Rect().anchoredPosition;
    Vec2 position = current;
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType_ == ScrollMovementType::Elastic && At(offset, axis) != 0) {
        float speed = At(velocity_, axis);
        const float target = At(current, axis) + At(offset, axis);
        const float smooth = scrolling_ ? elasticity_ * 3 : elasticity_;
        float next = SmoothDamp(At(current, axis), target, speed, smooth, dt);
        if (std::fabs(speed) < 1) speed = 0;
        // The spring only nears the edge; close enough is at it.
        if (std::fabs(target - next) < 0.5f && speed == 0) next = target;
        At(position, axis) = next;
        At(velocity_, axis) = speed;
      } else if (inertia_) {
        float& v = At(velocity_, axis);
        // Raising the rate to dt makes the glide independent of frame rate: at 0.135, half a
        // second keeps about 0.37 of the speed, and two such halves keep 0.135. Below 1 px per
        // second the speed becomes 0, which lets the glide end.
        v *= std::pow(decelerationRate_, dt);
        if (std::fabs(v) < 1) v = 0;
        At(position, axis) += v * dt;
      } else {
        At(velocity_, axis) = 0;
      }
    }
    if (movementType_ == ScrollMovementType::Clamped) {
      const Vec2 off = CalculateOffset(position - current);
      position = position + off;
      // An axis that hit the edge loses its speed, or the glide would keep pushing against it.
      if (off.x != 0) velocity_.x = 0;
      if (off.y != 0) velocity_.y = 0;
    }
    SetContentPosition(position);
  }
  const Vec2 now = c->Rect().anchoredPosition;
  if (dragging_ && inertia_ && dt > 0) {
    const Vec2 fresh = (now - prevPosition_) * (1 / dt);
    // Blends in the newest speed, a sixth of it at 60 frames per second and all of it from dt 0.1
    // up. Holding the pointer still therefore bleeds off speed before the release, and what
    // remains starts the glide.
    velocity_ = Lerp(velocity_, fresh, std::min(1.0f, dt * 10));
  }
  const Rect view = ViewBounds(), content = ContentBounds();
  if (!havePrev_ || now != prevPosition_ || !Near(view, prevView_) || !Near(content, prevContent_)) {
    // The first pass after enabling only records a baseline. The stored values are updated before
    // the event fires, so a listener that moves the content is noticed in the next Update.
    const bool first = !havePrev_;
    havePrev_ = true;
    prevPosition_ = now;
    prevView_ = view;
    prevContent_ = content;
    if (!first) onValueChanged(NormalizedPosition());
  }
  scrolling_ = false;
}

float ScrollRect::NormalizedAxis(int axis) {
  EnsureLayout();
  const Rect v = ViewBounds(), c = ContentBounds();
  const float hidden = Size(c, axis) - Size(v, axis);
  if (hidden <= 0.001f) return axis == 0 ? 0.0f : 1.0f;
  // Not clamped, so an overshoot reads below 0 or above 1. With 600 hidden and the content
  // starting 150 above the view, t is 0.25 and the vertical result 0.75.
  const float t = (Lo(v, axis) - Lo(c, axis)) / hidden;
  return axis == 0 ? t : 1 - t;
}

void ScrollRect::SetNormalizedAxis(int axis, float value) {
  Node* node = content_.Get();
  if (!node || !std::isfinite(value)) return;
  EnsureLayout();
  const Rect v = ViewBounds(), c = ContentBounds();
  const float hidden = std::max(0.0f, Size(c, axis) - Size(v, axis));
  const float along = axis == 0 ? value : 1 - value;
  const float wantStart = Lo(v, axis) - along * hidden;
  Vec2& pos = node->Rect().anchoredPosition;
  // Shifting by the difference between wanted and current start avoids any anchor or pivot
  // arithmetic. The event follows from the next Update, not from here.
  const float next = At(pos, axis) + wantStart - Lo(c, axis);
  if (std::fabs(next - At(pos, axis)) > 0.001f) At(pos, axis) = next;
}

Vec2 ScrollRect::NormalizedPosition() { return {NormalizedAxis(0), NormalizedAxis(1)}; }
void ScrollRect::SetNormalizedPosition(Vec2 p) {
  SetNormalizedAxis(0, p.x);
  SetNormalizedAxis(1, p.y);
}
float ScrollRect::HorizontalNormalizedPosition() { return NormalizedAxis(0); }
void ScrollRect::SetHorizontalNormalizedPosition(float v) { SetNormalizedAxis(0, v); }
float ScrollRect::VerticalNormalizedPosition() { return NormalizedAxis(1); }
void ScrollRect::SetVerticalNormalizedPosition(float v) { SetNormalizedAxis(1, v); }

}  // namespace engine
