/*
 * Maps animation progress t to an eased fraction, with one stateless function per curve shape.
 * Each public function hands its formula to Ends, which settles both endpoints itself and calls
 * the formula only for t strictly between 0 and 1. The formulas can therefore ignore input outside
 * that range.
 */
#include "engine/core/easing.h"

#include <cmath>
#include <numbers>

namespace engine::easing {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;

// Every curve goes through here so the endpoints are exact whatever the float rounding
// of the formula, and out-of-range or NaN input cannot overshoot.
template <class F>
float Ends(float t, F f) {
  // The negated comparison also catches NaN, which fails t > 0 and returns 0; a plain t <= 0 would
  // let it reach f.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  return f(t);
}

// Four parabolas of the same steepness that meet at height 1. Since d1 * d1 equals n1, the first
// arc reaches 7.5625 / 7.5625 = 1 at t = 1 / 2.75; the second dips to 0.75 at t = 1.5 / 2.75 and
// is back at 0.25 + 0.75 = 1 at t = 2 / 2.75.
float Bounce(float t) {
  constexpr float n1 = 7.5625f, d1 = 2.75f;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) {
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}

}  // namespace

float Linear(float t) {
  return Ends(t, [](float x) { return x; });
}
float InQuad(float t) {
  return Ends(t, [](float x) { return x * x; });
}
float OutQuad(float t) {
  return Ends(t, [](float x) { return 1 - (1 - x) * (1 - x); });
}
float InOutQuad(float t) {
  // The halves meet at 0.5; x = 0.75 takes the second one and gives 1 - 0.5 * 0.5 / 2 = 0.875.
  return Ends(t, [](float x) { return x < 0.5f ? 2 * x * x : 1 - std::pow(-2 * x + 2, 2.0f) / 2; });
}
float InCubic(float t) {
  return Ends(t, [](float x) { return x * x * x; });
}
float OutCubic(float t) {
  return Ends(t, [](float x) { return 1 - std::pow(1 - x, 3.0f); });
}
float InOutCubic(float t) {
  return Ends(t, [](float x) { return x < 0.5f ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3.0f) / 2; });
}
float InQuart(float t) {
  return Ends(t, [](float x) { return x * x * x * x; });
}
float OutQuart(float t) {
  return Ends(t, [](float x) { return 1 - std::pow(1 - x, 4.0f); });
}
float InOutQuart(float t) {
  return Ends(t, [](float x) { return x < 0.5f ? 8 * x * x * x * x : 1 - std::pow(-2 * x + 2, 4.0f) / 2; });
}
float InSine(float t) {
  return Ends(t, [](float x) { return 1 - std::cos(x * kPi / 2); });
}
float OutSine(float t) {
  return Ends(t, [](float x) { return std::sin(x * kPi / 2); });
}
float InOutSine(float t) {
  return Ends(t, [](float x) { return -(std::cos(kPi * x) - 1) / 2; });
}
float InExpo(float t) {
  // The formula alone gives about 0.001 at x = 0, so the exact 0 there comes from Ends.
  return Ends(t, [](float x) { return std::pow(2.0f, 10 * x - 10); });
}
float OutExpo(float t) {
  return Ends(t, [](float x) { return 1 - std::pow(2.0f, -10 * x); });
}
float InOutExpo(float t) {
  return Ends(t, [](float x) {
    return x < 0.5f ? std::pow(2.0f, 20 * x - 10) / 2 : (2 - std::pow(2.0f, -20 * x + 10)) / 2;
  });
}
float InBack(float t) {
  // Dips below 0 before rising: x = 0.5 gives about -0.088. Callers must accept results outside
  // 0..1.
  return Ends(t, [](float x) { return (kBack + 1) * x * x * x - kBack * x * x; });
}
float OutBack(float t) {
  return Ends(t, [](float x) {
    float u = x - 1;
    return 1 + (kBack + 1) * u * u * u + kBack * u * u;
  });
}
float InOutBack(float t) {
  return Ends(t, [](float x) {
    constexpr float c = kBackInOut;
    return x < 0.5f ? (std::pow(2 * x, 2.0f) * ((c + 1) * 2 * x - c)) / 2
                    : (std::pow(2 * x - 2, 2.0f) * ((c + 1) * (x * 2 - 2) + c) + 2) / 2;
  });
}
float OutBounce(float t) { return Ends(t, Bounce); }
float InBounce(float t) {
  return Ends(t, [](float x) { return 1 - Bounce(1 - x); });
}
float OutElastic(float t) {
  return Ends(t, [](float x) {
    // One oscillation takes 0.3 of t. The 0.75 shift starts the sine at -1, so the curve leaves
    // from 0, and it peaks near 1.35 around x = 0.15.
    constexpr float c4 = 2 * kPi / 3;
    return std::pow(2.0f, -10 * x) * std::sin((x * 10 - 0.75f) * c4) + 1;
  });
}

}  // namespace engine::easing
