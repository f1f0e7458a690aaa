#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace lumora {

// Two-finger pinch on touch screens: the change of the distance between the first two touches,
// one step per move, as a fraction of the screen height.
class PinchDetector {
 public:
  float screenHeight = 1280;
  float DeltaDistancePercentNoice = 10;

  void Down(int64_t id, engine::Vec2 position);
  void Up(int64_t id);
  size_t Touches() const { return touches_.size(); }
  // The first touch down, which also moves the picture while two fingers pinch; 0 when none.
  int64_t FirstTouch() const { return touches_.empty() ? 0 : touches_.front().id; }
  // The pinch step this move makes; 0 with fewer than two touches, for a third finger, for a
  // twitch under the noise floor and for a jump beyond the cap.
  float Move(int64_t id, engine::Vec2 position);

 private:
  struct Touch {
    int64_t id;
    engine::Vec2 position;
  };
  float Distance() const;
  std::vector<Touch> touches_;
};

}  // namespace lumora
