#pragma once
#include "engine/core/math.h"

namespace engine {

// The reference canvas every screen is laid out on; it is scaled uniformly to the window
// and centred, leaving bars on the sides or at the top and bottom.
inline constexpr Vec2 kReferenceCanvas{720, 1280};
inline constexpr int kDefaultWindowWidth = 405;
inline constexpr int kDefaultWindowHeight = 720;

struct CanvasTransform {
  Vec2 canvas = kReferenceCanvas;
  Vec2 window = kReferenceCanvas;  // window size, in the units the coordinates are given in

  float Scale() const;
  // Where the canvas lands inside the window.
  Rect Viewport() const;
  Vec2 WindowToCanvas(Vec2 p) const;
  Vec2 CanvasToWindow(Vec2 p) const;
  Rect CanvasToWindow(const Rect& r) const;
  // False for points on the bars.
  bool InsideCanvas(Vec2 windowPoint) const;
};

}  // namespace engine
