/*
 * Declares the easing curves with one shared signature, so that code can hold a choice of curve as
 * a plain Fn pointer. The back and elastic curves leave the 0..1 range between their endpoints.
 */
#pragma once

namespace engine::easing {
// Standard curves over t in [0, 1]; each maps 0 to 0 and 1 to 1.
using Fn = float (*)(float t);
float Linear(float t);
float InQuad(float t);
float OutQuad(float t);
float InOutQuad(float t);
float InCubic(float t);
float OutCubic(float t);
float InOutCubic(float t);
float InQuart(float t);
float OutQuart(float t);
float InOutQuart(float t);
float InSine(float t);
float OutSine(float t);
float InOutSine(float t);
float InExpo(float t);
float OutExpo(float t);
float InOutExpo(float t);
float InBack(float t);
float OutBack(float t);
float InOutBack(float t);
float OutBounce(float t);
float InBounce(float t);
float OutElastic(float t);
}  // namespace engine::easing
