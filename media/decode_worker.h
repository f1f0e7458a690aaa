#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "engine/render/image_decode.h"

namespace lumora {

// One picture being decoded off the main thread.
struct DecodeJob {
  std::string bytes;
  int maxSide = engine::kMaxDecodedSide;
  bool halve = false;
  engine::DecodeResult result;
  std::atomic<bool> done{false};
  std::atomic<bool> cancelled{false};  // set by the owner that no longer wants it
};

// Decodes pictures on a background thread so a large one never stalls a frame. Jobs finish in
// order; the owner polls `done` once per frame and then reads `result` on the main thread.
std::shared_ptr<DecodeJob> SubmitDecode(std::string bytes, int maxSide, bool halve);

// Gives memory that freed pictures left behind back to the system.
void TrimMemory();

}  // namespace lumora
