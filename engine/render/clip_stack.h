#pragma once
#include <optional>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// Intersection of two rects; an empty result keeps w or h at 0 (never negative).
Rect Intersect(const Rect& a, const Rect& b);
bool IsEmpty(const Rect& r);
bool Overlaps(const Rect& a, const Rect& b);

// Nested clip rects: each push is intersected with the one below it, so a scroll view
// inside a scroll view never draws outside either.
class ClipStack {
 public:
  void Push(const Rect& r);
  // Returns false (and changes nothing) when the stack is already empty.
  bool Pop();
  void Clear() { stack_.clear(); }
  size_t Depth() const { return stack_.size(); }
  // The effective clip, or nothing when no clip is pushed.
  std::optional<Rect> Current() const;
  // True when a clip is pushed and it has no area: every draw can be skipped.
  bool ClipsEverything() const;
  // Whether anything inside `r` could still be drawn.
  bool Visible(const Rect& r) const;

 private:
  std::vector<Rect> stack_;
};

}  // namespace engine
