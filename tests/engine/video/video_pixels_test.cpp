/*
 * Plays a clip through the shared headless window's renderer and reads the canvas back, to show
 * that decoded pictures reach the texture and change with time. The test waits for the prepared
 * event, draws and averages the first picture, plays on to frame 45, then compares the two
 * readbacks.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/clock.h"
#include "engine/video/video_player.h"
#include "tests/engine/render/render_test_util.h"
#include "tests/engine/video/video_test_util.h"

namespace {

// Mean colour of the canvas after drawing the player's texture over all of it.
engine::Color DrawAndAverage(engine::Renderer& r, engine::TextureId tex, engine::DecodedImage& img) {
  r.BeginFrame({0, 0, 0, 255});
  r.DrawTexture(tex, engine::Rect{0, 0, r.CanvasSize().x, r.CanvasSize().y});
  r.EndFrame();
  if (!r.ReadPixels(img)) return {};
  uint64_t sum[3] = {};
  const size_t n = size_t(img.width) * img.height;
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) sum[k] += img.rgba[i * 4 + k];
  return {uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n), 255};
}

TEST(VideoPixels, FramesReachTheTextureAndChangeAsItPlays) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto& headless = rendertest::SharedHeadless();
  ASSERT_TRUE(headless.window);
  engine::Renderer& r = headless.window->GetRenderer();
  engine::ManualClock clock;
  engine::VideoPlayer player(r);
  bool ready = false;
  std::string error;
  player.prepareCompleted.Listen([&] { ready = true; });
  player.errorReceived.Listen([&](const std::string& e) { error = e; });
  player.Prepare(videotest::Media("demo.mp4"));
  // Either event ends the wait, so a failed open stops at once with its own text.
  ASSERT_TRUE(videotest::Pump(player, clock, [&] { return ready || !error.empty(); })) << error;
  ASSERT_TRUE(ready) << error;

  engine::DecodedImage first, later;
  const engine::Color a = DrawAndAverage(r, player.Texture(), first);
  ASSERT_GT(first.width, 0);
  // The three channels are added up, so the bar is a mean of 40 out of 255 each.
  EXPECT_GT(int(a.r) + a.g + a.b, 3 * 40) << "the first frame is (almost) black";

  player.Play();
  ASSERT_TRUE(videotest::Pump(player, clock, [&] { return player.Frame() >= 45; }));
  DrawAndAverage(r, player.Texture(), later);
  ASSERT_EQ(first.rgba.size(), later.rgba.size());
  size_t differing = 0;
  // Compares red only, once per pixel; the bar below is one pixel in a hundred.
  for (size_t i = 0; i < first.rgba.size(); i += 4) differing += first.rgba[i] != later.rgba[i] ? 1 : 0;
  EXPECT_GT(differing, first.rgba.size() / 4 / 100) << "the picture did not move";
}

}  // namespace
