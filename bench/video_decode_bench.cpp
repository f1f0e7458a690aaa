// Video playback costs: how much faster than real time the player decodes the 720p demo, and
// what Update costs the main thread per frame while playing (the frame upload included).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.h"
#include "engine/render/fonts.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/video/video_player.h"

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

double gDecodeRatio = 0;
double gMainThreadUs = 0;

// The demo media in a directory of its own, made by the project's script.
class DemoMedia {
 public:
  DemoMedia() {
    std::string pattern = (fs::temp_directory_path() / "lumora-video-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    dir_ = pattern;
    const std::string cmd = std::string("bash '") + LUMORA_MAKE_MEDIA_SCRIPT + "' '" + dir_ + "' >/dev/null";
    ok_ = std::system(cmd.c_str()) == 0 && fs::exists(File("demo.mp4"));
  }
  ~DemoMedia() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  bool ok() const { return ok_; }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
  bool ok_ = false;
};

DemoMedia& Media() {
  static DemoMedia media;
  return media;
}

engine::Renderer* HeadlessRenderer() {
  static std::unique_ptr<engine::FontLibrary> fonts;
  static std::unique_ptr<engine::Window> window = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    fonts = std::make_unique<engine::FontLibrary>();
    engine::WindowOptions o;
    o.headless = true;
    o.fonts = fonts.get();
    return engine::Window::Create(o);
  }();
  return window ? &window->GetRenderer() : nullptr;
}

engine::VideoPlayerOptions NoSound() {
  engine::VideoPlayerOptions o;
  o.audio = false;  // picture only: the numbers are about decoding and uploads
  return o;
}

// Waits (off the measured time) until the player is ready or failed.
bool WaitReady(engine::VideoPlayer& p, engine::ManualClock& clock, bool& ready, bool& failed) {
  const auto giveUp = Steady::now() + std::chrono::seconds(30);
  while (!ready && !failed && Steady::now() < giveUp) {
    p.Update(clock.Now());
    std::this_thread::yield();
  }
  return ready;
}

// Open to end with the scene clock far ahead: every frame is due at once, so the time is
// the decoder's alone (the null renderer makes uploads free).
void BM_DecodeDemo720p(benchmark::State& state) {
  if (!Media().ok()) {
    state.SkipWithError("make_media.sh failed");
    return;
  }
  engine::NullRenderer renderer;
  double frames = 0, seconds = 0, fps = 30;
  for (auto _ : state) {
    engine::ManualClock clock;
    engine::VideoPlayer player(renderer, NoSound());
    bool ready = false, failed = false, ended = false;
    player.prepareCompleted.Listen([&] { ready = true; });
    player.errorReceived.Listen([&](const std::string&) { failed = true; });
    player.loopPointReached.Listen([&] { ended = true; });
    const auto start = Steady::now();
    player.Prepare(Media().File("demo.mp4"));
    player.Play();
    while (!ended && !failed && Steady::now() - start < std::chrono::seconds(60)) {
      clock.Advance(1000);
      player.Update(clock.Now());
      std::this_thread::yield();
    }
    if (!ended) {
      state.SkipWithError("the demo did not play to its end");
      return;
    }
    seconds += std::chrono::duration<double>(Steady::now() - start).count();
    frames += double(player.FrameCount());
    fps = player.FrameRate();
  }
  gDecodeRatio = seconds > 0 && fps > 0 ? frames / seconds / fps : 0;
  state.counters["decoded_fps"] = seconds > 0 ? frames / seconds : 0;
  state.counters["ratio"] = gDecodeRatio;
}
BENCHMARK(BM_DecodeDemo720p)->Unit(benchmark::kMillisecond)->Iterations(5);

// Plays at its own pace into a real (headless SDL) texture and times every Update that
// shows a new frame; waiting for the decoder is not counted.
void BM_MainThreadUpdate720p(benchmark::State& state) {
  engine::Renderer* renderer = HeadlessRenderer();
  if (!Media().ok() || !renderer) {
    state.SkipWithError(renderer ? "make_media.sh failed" : "no headless renderer");
    return;
  }
  double totalUs = 0, worstUs = 0;
  int64_t shown = 0;
  for (auto _ : state) {
    engine::ManualClock clock;
    engine::VideoPlayer player(*renderer, NoSound());
    bool ready = false, failed = false, ended = false;
    player.prepareCompleted.Listen([&] { ready = true; });
    player.errorReceived.Listen([&](const std::string&) { failed = true; });
    player.loopPointReached.Listen([&] { ended = true; });
    player.Prepare(Media().File("demo.mp4"));
    if (!WaitReady(player, clock, ready, failed)) {
      state.SkipWithError("the demo did not open");
      return;
    }
    player.Play();
    const auto giveUp = Steady::now() + std::chrono::seconds(60);
    while (!ended && !failed && Steady::now() < giveUp) {
      clock.Advance(1.0 / 30);
      const auto waitUntil = Steady::now() + std::chrono::milliseconds(200);
      while (player.QueuedFrames() == 0 && Steady::now() < waitUntil) std::this_thread::yield();
      const int64_t before = player.Frame();
      const auto start = Steady::now();
      player.Update(clock.Now());
      const double us = std::chrono::duration<double, std::micro>(Steady::now() - start).count();
      if (player.Frame() != before) {
        totalUs += us;
        worstUs = std::max(worstUs, us);
        ++shown;
      }
    }
    if (!ended) {
      state.SkipWithError("the demo did not play to its end");
      return;
    }
  }
  gMainThreadUs = shown > 0 ? totalUs / double(shown) : 0;
  state.counters["update_us"] = gMainThreadUs;
  state.counters["worst_us"] = worstUs;
  state.counters["frames"] = double(shown);
}
BENCHMARK(BM_MainThreadUpdate720p)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("video_decode_ratio %.1f >=4\n", gDecodeRatio);
  std::printf("video_main_thread_us %.0f <=2000\n", gMainThreadUs);
  return 0;
}
