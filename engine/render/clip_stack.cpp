/*
 * Keeps nested clip rects and answers whether a rect can still show through them. Push stores the
 * rect already cut by its parent, so the top entry alone is the effective clip and Pop restores
 * the parent without recomputing.
 */
#include "engine/render/clip_stack.h"

#include <algorithm>

namespace engine {

Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x);
  const float y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w);
  const float y1 = std::min(a.y + a.h, b.y + b.h);
  // Spans 0..10 and 20..30 give x1 - x0 = -10, stored as width 0.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Negated tests make a NaN size count as empty.
bool IsEmpty(const Rect& r) { return !(r.w > 0) || !(r.h > 0); }

// Rects that merely share an edge do not overlap.
bool Overlaps(const Rect& a, const Rect& b) { return !IsEmpty(Intersect(a, b)); }

void ClipStack::Push(const Rect& r) {
  Rect clean = r;
  // A negative or NaN size from a broken layout clips everything rather than nothing.
  if (!(clean.w > 0)) clean.w = 0;
  if (!(clean.h > 0)) clean.h = 0;
  stack_.push_back(stack_.empty() ? clean : Intersect(stack_.back(), clean));
}

bool ClipStack::Pop() {
  if (stack_.empty()) return false;
  stack_.pop_back();
  return true;
}

std::optional<Rect> ClipStack::Current() const {
  if (stack_.empty()) return std::nullopt;
  return stack_.back();
}

bool ClipStack::ClipsEverything() const { return !stack_.empty() && IsEmpty(stack_.back()); }

bool ClipStack::Visible(const Rect& r) const {
  if (stack_.empty()) return true;
  return Overlaps(stack_.back(), r);
}

}  // namespace engine
