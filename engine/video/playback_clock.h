#pragma once
#include <optional>

namespace engine {

// The position a video is shown at. It follows the sound device while that has sound to play
// (so the picture keeps to what is heard), otherwise the scene time; with neither sound nor a
// decoded frame waiting it holds, so a slow network pauses the picture instead of skipping it.
class PlaybackClock {
 public:
  void Reset(double position) { position_ = position; }
  double Position() const { return position_; }

  // sceneDelta: scene seconds since the last step. heard: position of the sound now being
  // heard, when the device is playing sound. starved: the next frame is not decoded yet.
  void Step(double sceneDelta, std::optional<double> heard, bool starved) {
    if (heard) {
      // Never backwards: a short sound gap may have let the scene time run ahead.
      if (*heard > position_) position_ = *heard;
      return;
    }
    if (!starved && sceneDelta > 0) position_ += sceneDelta;
  }

 private:
  double position_ = 0;
};

}  // namespace engine
