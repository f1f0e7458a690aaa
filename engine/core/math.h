/*
 * Small value types for positions, rectangles and colours, with the interpolation helpers that
 * work on them.
 */
#pragma once
#include <algorithm>
#include <cmath>

namespace engine {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
};

// Axis-aligned rectangle in canvas pixels, y pointing down.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  // The right and bottom edges are excluded, so a point on the border of two adjacent rectangles
  // belongs to one of them only, and a rectangle of zero width or height contains nothing.
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
  constexpr bool operator==(const Rect&) const = default;
};

struct Color {
  unsigned char r = 255, g = 255, b = 255, a = 255;
  constexpr bool operator==(const Color&) const = default;
};

// Does not clamp t: Lerp(0, 10, 1.2f) gives about 12, which lets an overshooting curve pass its
// target.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec2 Lerp(Vec2 a, Vec2 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)}; }
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace engine
