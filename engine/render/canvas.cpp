/*
 * Maps points and rects between window units and a canvas that is scaled uniformly and centred.
 * Both directions use the same Scale and Viewport pair, so one undoes the other. Nothing is
 * cached, so a changed size counts from the next call.
 */
#include "engine/render/canvas.h"

#include <algorithm>

namespace engine {

float CanvasTransform::Scale() const {
  // NaN fails these tests too; the fallback keeps WindowToCanvas from dividing by zero.
  if (!(canvas.x > 0) || !(canvas.y > 0) || !(window.x > 0) || !(window.y > 0)) return 1.0f;
  // An 800x1280 window over a 720x1280 canvas gives min(1.11, 1) = 1, leaving bars 40 wide.
  return std::min(window.x / canvas.x, window.y / canvas.y);
}

Rect CanvasTransform::Viewport() const {
  const float s = Scale();
  const float w = canvas.x * s;
  const float h = canvas.y * s;
  return {(window.x - w) * 0.5f, (window.y - h) * 0.5f, w, h};
}

Vec2 CanvasTransform::WindowToCanvas(Vec2 p) const {
  const Rect v = Viewport();
  const float s = Scale();
  return {(p.x - v.x) / s, (p.y - v.y) / s};
}

Vec2 CanvasTransform::CanvasToWindow(Vec2 p) const {
  const Rect v = Viewport();
  const float s = Scale();
  return {v.x + p.x * s, v.y + p.y * s};
}

Rect CanvasTransform::CanvasToWindow(const Rect& r) const {
  const Vec2 o = CanvasToWindow(Vec2{r.x, r.y});
  const float s = Scale();
  return {o.x, o.y, r.w * s, r.h * s};
}

bool CanvasTransform::InsideCanvas(Vec2 windowPoint) const {
  const Vec2 c = WindowToCanvas(windowPoint);
  return c.x >= 0 && c.y >= 0 && c.x < canvas.x && c.y < canvas.y;
}

}  // namespace engine
