/*
 * Tracks touches in the order they went down and turns a change in the spread of the first two
 * into a zoom step. Down and Up maintain the list, and Move updates a position and compares the
 * distance before and after.
 */
#include "photos/pinch.h"

#include <algorithm>
#include <cmath>

namespace lumora {

void PinchDetector::Down(int64_t id, engine::Vec2 position) {
  // Dropping the id first keeps it unique when a Down repeats; the touch then goes to the back of
  // the list.
  Up(id);
  touches_.push_back({id, position});
}

void PinchDetector::Up(int64_t id) {
  std::erase_if(touches_, [id](const Touch& t) { return t.id == id; });
}

// Needs at least two touches; Move checks that before calling.
float PinchDetector::Distance() const {
  const engine::Vec2 d{touches_[1].position.x - touches_[0].position.x,
                       touches_[1].position.y - touches_[0].position.y};
  return std::sqrt(d.x * d.x + d.y * d.y);
}

float PinchDetector::Move(int64_t id, engine::Vec2 position) {
  auto it = std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.id == id; });
  if (it == touches_.end()) return 0;
  const bool pinching = touches_.size() >= 2 && it - touches_.begin() < 2;
  const float before = pinching ? Distance() : 0;
  // Stored even when no step results, so the next pinch starts from the finger's real position.
  it->position = position;
  if (!pinching || screenHeight <= 0) return 0;
  // If the spread grows from 500 to 628 on a height of 1280, the step is 128 / 1280 = 0.1; fingers
  // closing give a negative one.
  const float step = (Distance() - before) / screenHeight;
  const float floor = 0.2f / screenHeight;
  // Squares compare the size of the step without regard to its sign. Changes of up to 0.2 position
  // units are dropped as jitter.
  if (step * step <= floor * floor || step * step >= DeltaDistancePercentNoice * DeltaDistancePercentNoice)
    return 0;
  return step;
}

}  // namespace lumora
