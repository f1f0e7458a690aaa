/*
 * Checks the clip rectangle stack on its own, then the renderer that records commands instead of
 * drawing them. Each push narrows the current clip to its overlap with the one below, and a pop
 * brings the wider clip back. The recording renderer uses that clip to cull draws inside a frame,
 * reports clips left open when the next frame begins, and keeps count of live textures.
 */
#include "engine/render/clip_stack.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

TEST(ClipStack, NestedPushesIntersectAndPopsRestore) {
  ClipStack s;
  EXPECT_FALSE(s.Current().has_value());
  EXPECT_TRUE(s.Visible({5000, 5000, 1, 1}));
  s.Push({0, 0, 100, 100});
  // x 50..150 is cut at 100 and y 20..50 fits, which leaves 50 by 30.
  s.Push({50, 20, 100, 30});
  EXPECT_EQ(s.Current(), (Rect{50, 20, 50, 30}));
  s.Push({0, 0, 1000, 1000});  // a larger inner clip cannot widen the outer one
  EXPECT_EQ(s.Current(), (Rect{50, 20, 50, 30}));
  EXPECT_TRUE(s.Pop());
  EXPECT_TRUE(s.Pop());
  EXPECT_EQ(s.Current(), (Rect{0, 0, 100, 100}));
  EXPECT_TRUE(s.Pop());
  // Popping an empty stack returns false and leaves the depth at 0.
  EXPECT_FALSE(s.Pop());
  EXPECT_EQ(s.Depth(), 0u);
}

TEST(ClipStack, DisjointOrBrokenRectsClipEverything) {
  ClipStack s;
  s.Push({0, 0, 10, 10});
  s.Push({20, 20, 10, 10});
  EXPECT_TRUE(s.ClipsEverything());
  EXPECT_FALSE(s.Visible({0, 0, 720, 1280}));
  s.Push({0, 0, 100, 100});  // still nothing once empty
  EXPECT_TRUE(s.ClipsEverything());
  s.Clear();
  // A negative or NaN size clips everything instead of lifting the clip.
  s.Push({0, 0, -5, std::numeric_limits<float>::quiet_NaN()});
  EXPECT_TRUE(s.ClipsEverything());
}

TEST(ClipStack, TouchingEdgesDoNotOverlap) {
  // The first rect ends at x 10, where the second starts; at 9.5 they share half a pixel.
  EXPECT_FALSE(Overlaps({0, 0, 10, 10}, {10, 0, 10, 10}));
  EXPECT_TRUE(Overlaps({0, 0, 10, 10}, {9.5f, 0, 10, 10}));
}

TEST(NullRenderer, CullsDrawsOutsideTheClipAndRecordsTheRest) {
  NullRenderer r;
  r.BeginFrame({});
  r.PushClip({0, 0, 100, 100});
  r.FillRect({10, 10, 10, 10}, {255, 0, 0, 255});
  r.FillRect({200, 200, 10, 10}, {255, 0, 0, 255});  // outside
  r.FillRect({10, 10, 10, 10}, {255, 0, 0, 0});      // invisible
  r.DrawTexture(1, {0, 0, 0, 10});                   // empty
  TextureDraw spun;
  // Unturned, the rect starts at x 100.5, outside the clip; turned about its centre at 110.5, its
  // half-diagonal of about 14.1 reaches x 96.4.
  spun.rotation = 45;
  r.DrawTexture(1, {100.5f, 40, 20, 20}, spun);  // corners reach into the clip
  r.PopClip();
  r.EndFrame();
  ASSERT_EQ(r.Commands().size(), 2u);
  EXPECT_EQ(r.Commands()[0].kind, NullRenderer::Command::Kind::Fill);
  EXPECT_EQ(r.Commands()[0].clip, (Rect{0, 0, 100, 100}));
  EXPECT_EQ(r.Commands()[1].kind, NullRenderer::Command::Kind::Texture);
  EXPECT_EQ(r.DrawCalls(), 2u);
  r.BeginFrame({});
  EXPECT_TRUE(r.Commands().empty());
  EXPECT_EQ(r.DrawCalls(), 0u);
}

TEST(NullRenderer, LeftoverClipsAreDroppedAtTheNextFrame) {
  LogCapture log;
  NullRenderer r;
  r.BeginFrame({});
  r.PushClip({0, 0, 1, 1});
  r.PushClip({0, 0, 1, 1});
  r.BeginFrame({});
  EXPECT_EQ(r.ClipDepth(), 0u);
  EXPECT_TRUE(log.Contains("2 clip(s)"));
  r.PopClip();
  EXPECT_TRUE(log.Contains("PopClip without"));
}

TEST(NullRenderer, TextureBookkeeping) {
  NullRenderer r;
  const std::vector<uint8_t> px(2 * 3 * 4, 255);
  const TextureResult a = r.CreateTexture(2, 3, px);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(r.TextureSize(a.id), (Vec2{2, 3}));
  // 3 by 3 needs 36 bytes, and px holds 24.
  EXPECT_FALSE(r.CreateTexture(3, 3, px).ok());
  EXPECT_FALSE(r.CreateTextureFromBytes(px).ok());
  EXPECT_EQ(r.LiveTextures(), 1u);
  EXPECT_TRUE(r.UpdateTexture(a.id, px));
  r.ReleaseTexture(a.id);
  EXPECT_EQ(r.LiveTextures(), 0u);
  EXPECT_FALSE(r.UpdateTexture(a.id, px));
}

}  // namespace
}  // namespace engine
