/*
 * Draws small scenes through the SDL renderer, reads the canvas back and compares single pixels,
 * counts of inked pixels, or counters such as draw calls and cached text lines. Tests on the first
 * fixture share one renderer for the whole binary, so they measure counters against a starting
 * value or clear the cache first. Tests that need their own cache bound, canvas size or presenting
 * build a separate renderer on a hidden window. In each scene BeginFrame clears to a colour, the
 * draws follow, and EndFrame comes before the pixels are read.
 */
#include "engine/render/sdl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/render/fonts.h"
#include "engine/render/window.h"
#include "tests/engine/render/render_test_util.h"

namespace engine {
namespace {

using rendertest::PixelAt;

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kRed{255, 0, 0, 255};
constexpr Color kBlue{0, 0, 255, 255};

// Rows are packed without padding, four bytes a pixel in r, g, b, a order, so 2 by 2 gives 16
// bytes. Tests pass a size that disagrees with w and h on purpose to see the renderer refuse it.
std::vector<uint8_t> Solid(int w, int h, Color c) {
  std::vector<uint8_t> px;
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), {c.r, c.g, c.b, c.a});
  return px;
}

// Left half `a`, right half `b`.
std::vector<uint8_t> Halves(int w, int h, Color a, Color b) {
  std::vector<uint8_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // For w 8, columns 0 to 3 get `a` and 4 to 7 get `b`; with an odd w the extra column goes to
      // `b`.
      const Color c = x < w / 2 ? a : b;
      px.insert(px.end(), {c.r, c.g, c.b, c.a});
    }
  return px;
}

// Borrows the shared renderer and font library without owning them. Whatever a test creates must
// be released again, because the same renderer goes on to serve the following tests.
class SdlRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& h = rendertest::SharedHeadless();
    // A failure here ends SetUp, and gtest then skips the test body but still runs TearDown.
    // `made_` is empty at that point, so the null `r_` is not touched.
    ASSERT_NE(h.window, nullptr) << "headless window could not start";
    r_ = &h.window->GetRenderer();
    fonts_ = h.fonts.get();
    liveBefore_ = r_->LiveTextures();
  }
  void TearDown() override {
    for (TextureId id : made_) r_->ReleaseTexture(id);
  }
  // Reads the whole canvas back. A failed read is recorded without stopping the test, so the
  // caller still gets an image, possibly an empty one.
  DecodedImage Frame() {
    DecodedImage img;
    EXPECT_TRUE(r_->ReadPixels(img));
    return img;
  }
  // Registers the id for TearDown at once, so the texture is released even when a later ASSERT
  // leaves the test early.
  TextureId Make(int w, int h, const std::vector<uint8_t>& px) {
    TextureResult t = r_->CreateTexture(w, h, px);
    EXPECT_TRUE(t.ok()) << t.error;
    made_.push_back(t.id);
    return t.id;
  }

  SdlRenderer* r_ = nullptr;
  FontLibrary* fonts_ = nullptr;
  // Live textures at the start of the test. Other users of the shared renderer may hold some, so
  // tests compare against this number and not against zero.
  size_t liveBefore_ = 0;
  std::vector<TextureId> made_;
};

TEST_F(SdlRendererTest, ScreenshotIsCanvasSizedPngWithDrawnColours) {
  rendertest::TempDir dir;
  r_->BeginFrame(kWhite);
  r_->FillRect({100, 200, 50, 40}, kRed);
  r_->FillRect({0, 0, 10, 10}, Color{0, 0, 255, 128});
  r_->EndFrame();
  const std::string path = dir.File("shot.png");
  ASSERT_TRUE(r_->SaveScreenshot(path));

  SDL_Surface* loaded = IMG_Load(path.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  // The loader chooses a pixel format to suit the file. Converting to RGBA32 fixes the byte order
  // as r, g, b, a on any machine, which `at` relies on.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 720);
  EXPECT_EQ(s->h, 1280);
  const auto at = [&](int x, int y) {
    // Rows are stepped by pitch, in bytes, since a surface may pad its rows beyond width * 4.
    const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return Color{p[0], p[1], p[2], p[3]};
  };
  // The rect covers x 100..149 and y 200..239. The first and last pixels inside must be red, and
  // the columns at 99 and 150 must stay white.
  EXPECT_EQ(at(125, 220), kRed);
  EXPECT_EQ(at(100, 200), kRed);
  EXPECT_EQ(at(149, 239), kRed);
  EXPECT_EQ(at(150, 220), kWhite);
  EXPECT_EQ(at(99, 220), kWhite);
  // Half-transparent blue over white, and the file is opaque.
  const Color blend = at(5, 5);
  // Alpha 128 leaves 127/255 of the white in red and green, which is 127, while blue stays at 255
  // from both layers. The margin of 2 allows for rounding.
  EXPECT_NEAR(blend.r, 127, 2);
  EXPECT_EQ(blend.b, 255);
  EXPECT_EQ(blend.a, 255);
  SDL_FreeSurface(s);
}

TEST_F(SdlRendererTest, ScreenshotToUnwritablePathFailsWithLog) {
  LogCapture log;
  r_->BeginFrame(kWhite);
  r_->EndFrame();
  EXPECT_FALSE(r_->SaveScreenshot("/nonexistent-dir/for/sure/shot.png"));
  EXPECT_TRUE(log.Contains("screenshot"));
}

TEST_F(SdlRendererTest, RoundedRectLeavesCornersAndAntialiasesEdge) {
  r_->BeginFrame(kWhite);
  r_->FillRect({100, 100, 200, 100}, kBlack, 30);
  r_->EndFrame();
  const DecodedImage img = Frame();
  // The corner circle has its centre at (130, 130) and radius 30. This pixel's middle is about 40
  // away from it, so it lies outside the shape.
  EXPECT_EQ(PixelAt(img, 101, 101), kWhite);  // cut corner
  EXPECT_EQ(PixelAt(img, 298, 198), kWhite);
  EXPECT_EQ(PixelAt(img, 200, 101), kBlack);  // top edge between the corners
  EXPECT_EQ(PixelAt(img, 101, 150), kBlack);  // left edge between the corners
  EXPECT_EQ(PixelAt(img, 200, 150), kBlack);
  // Walks the diagonal from the corner inwards. The arc crosses it 30 - 30/√2, about 8.8 pixels
  // in, so a value between black and white must turn up near there; a hard edge would give only 0
  // and 255.
  int partial = 0;
  for (int i = 0; i < 30; ++i) {
    const uint8_t v = PixelAt(img, 100 + i, 100 + i).r;
    partial += v > 0 && v < 255;
  }
  EXPECT_GT(partial, 0) << "corner edge should be antialiased";
}

TEST_F(SdlRendererTest, StrokeRectDrawsOnlyTheBorder) {
  for (float radius : {0.0f, 12.0f}) {
    r_->BeginFrame(kWhite);
    r_->StrokeRect({100, 100, 200, 100}, kRed, 4, radius);
    r_->EndFrame();
    const DecodedImage img = Frame();
    // The 4 px border lies inside the rect: the top band is y 100..103 and the bottom band y
    // 196..199. y 105 is already past it and must stay white, with square and with rounded
    // corners.
    EXPECT_EQ(PixelAt(img, 200, 101), kRed) << radius;
    EXPECT_EQ(PixelAt(img, 200, 198), kRed) << radius;
    EXPECT_EQ(PixelAt(img, 101, 150), kRed) << radius;
    EXPECT_EQ(PixelAt(img, 298, 150), kRed) << radius;
    EXPECT_EQ(PixelAt(img, 200, 150), kWhite) << radius;
    EXPECT_EQ(PixelAt(img, 200, 105), kWhite) << radius;
  }
}

TEST_F(SdlRendererTest, NestedClipsIntersect) {
  r_->BeginFrame(kWhite);
  r_->PushClip({100, 100, 200, 200});
  r_->PushClip({200, 50, 300, 100});  // effective: 200..300 x 100..150
  r_->FillRect({0, 0, 720, 1280}, kRed);
  r_->PopClip();
  r_->FillRect({0, 290, 720, 100}, kBlue);  // outer clip again: 100..300 x 290..300
  r_->PopClip();
  r_->EndFrame();
  const DecodedImage img = Frame();
  EXPECT_EQ(PixelAt(img, 250, 125), kRed);
  EXPECT_EQ(PixelAt(img, 150, 125), kWhite);
  EXPECT_EQ(PixelAt(img, 250, 160), kWhite);
  EXPECT_EQ(PixelAt(img, 350, 125), kWhite);
  EXPECT_EQ(PixelAt(img, 150, 295), kBlue);
  // y 305 is inside the blue rect, which runs to 390, but below the outer clip, which ends at 300.
  // It shows that popping the inner clip restored the outer one instead of removing both.
  EXPECT_EQ(PixelAt(img, 150, 305), kWhite);
  EXPECT_EQ(PixelAt(img, 50, 295), kWhite);
}

TEST_F(SdlRendererTest, DisjointClipDrawsNothing) {
  r_->BeginFrame(kWhite);
  r_->PushClip({0, 0, 100, 100});
  r_->PushClip({200, 200, 100, 100});
  r_->FillRect({0, 0, 720, 1280}, kRed);
  TextStyle st;
  r_->DrawText(TextLayout("hidden", st, *fonts_), {0, 0}, kBlack);
  // Both the fill and the text must be dropped before they count as draw calls. This is read
  // before the pops, while the empty clip still applies.
  EXPECT_EQ(r_->DrawCalls(), 0u);
  r_->PopClip();
  r_->PopClip();
  r_->EndFrame();
  const DecodedImage img = Frame();
  EXPECT_EQ(PixelAt(img, 50, 50), kWhite);
  EXPECT_EQ(PixelAt(img, 250, 250), kWhite);
}

TEST_F(SdlRendererTest, TextureDrawAppliesTintOpacitySourceAndRotation) {
  // White texels take on the tint unchanged, so the expected colours can be read straight from the
  // draw arguments.
  const TextureId white = Make(4, 4, Solid(4, 4, kWhite));
  const TextureId halves = Make(8, 8, Halves(8, 8, kRed, kBlue));
  r_->BeginFrame(kBlack);
  r_->DrawTexture(white, {0, 0, 100, 100}, Color{0, 255, 0, 255});
  // Half opacity over black turns 255 into about 128.
  r_->DrawTexture(white, {100, 0, 100, 100}, kWhite, 0.5f);
  r_->DrawTexture(halves, {200, 0, 100, 100}, kWhite, 1, Rect{4, 0, 4, 8});  // blue half only
  TextureDraw turned;
  turned.rotation = 90;  // clockwise: the left (red) half goes to the top
  r_->DrawTexture(halves, {300, 0, 100, 100}, turned);
  r_->EndFrame();
  const DecodedImage img = Frame();
  EXPECT_EQ(PixelAt(img, 50, 50), (Color{0, 255, 0, 255}));
  EXPECT_NEAR(PixelAt(img, 150, 50).r, 128, 2);
  // Column 250 is the middle of the drawn 200..300, far enough from the left edge that no red is
  // mixed in.
  EXPECT_EQ(PixelAt(img, 250, 50), kBlue);  // the edge blends with the red texels under linear filtering
  EXPECT_EQ(PixelAt(img, 350, 10), kRed);
  EXPECT_EQ(PixelAt(img, 350, 90), kBlue);
}

TEST_F(SdlRendererTest, LiveTextureCounterFollowsCreateAndRelease) {
  std::vector<TextureId> ids;
  // These ids bypass Make, since the test releases them itself and checks the count after each
  // step.
  for (int i = 0; i < 3; ++i) ids.push_back(r_->CreateTexture(2, 2, Solid(2, 2, kRed)).id);
  EXPECT_EQ(r_->LiveTextures(), liveBefore_ + 3);
  EXPECT_EQ(r_->TextureSize(ids[0]), (Vec2{2, 2}));
  r_->ReleaseTexture(ids[1]);
  r_->ReleaseTexture(ids[1]);      // twice is harmless
  r_->ReleaseTexture(kNoTexture);  // so is nothing
  EXPECT_EQ(r_->LiveTextures(), liveBefore_ + 2);
  // A released id has no size, which is told apart from a texture of size zero by the empty
  // optional.
  EXPECT_FALSE(r_->TextureSize(ids[1]).has_value());
  // Drawing a released id does nothing; text textures are not counted.
  r_->BeginFrame(kWhite);
  r_->DrawTexture(ids[1], {0, 0, 10, 10});
  r_->DrawText(TextLayout("counted apart", TextStyle{}, *fonts_), {0, 100}, kBlack);
  r_->EndFrame();
  EXPECT_EQ(r_->LiveTextures(), liveBefore_ + 2);
  r_->ReleaseTexture(ids[0]);
  r_->ReleaseTexture(ids[2]);
  EXPECT_EQ(r_->LiveTextures(), liveBefore_);
}

TEST_F(SdlRendererTest, BadTextureInputsGiveErrorsNotTextures) {
  LogCapture log;
  const std::vector<uint8_t> random = [] {
    std::vector<uint8_t> v(4096);
    uint32_t s = 99;
    // The fixed seed yields the same bytes on each run, so a failure can be repeated. The top
    // eight bits are taken because the low bits of such a generator repeat after short periods.
    for (auto& b : v) b = static_cast<uint8_t>((s = s * 1664525 + 1013904223) >> 24);
    return v;
  }();
  EXPECT_FALSE(r_->CreateTextureFromBytes(random).ok());
  EXPECT_FALSE(r_->CreateTextureFromBytes({}).ok());
  // 2 by 2 needs 16 bytes and gets 4.
  EXPECT_FALSE(r_->CreateTexture(2, 2, Solid(1, 1, kRed)).ok());  // too few bytes
  EXPECT_FALSE(r_->CreateTexture(0, 5, {}).ok());
  const int tooWide = r_->MaxTextureSize() + 1;
  // The pixel data matches the size given, so the width is the one thing left to refuse.
  const TextureResult wide = r_->CreateTexture(tooWide, 1, Solid(tooWide, 1, kRed));
  EXPECT_FALSE(wide.ok());
  EXPECT_FALSE(wide.error.empty());
  // None of the refused calls above may leave a texture behind in the count.
  EXPECT_EQ(r_->LiveTextures(), liveBefore_);
  EXPECT_FALSE(r_->UpdateTexture(kNoTexture, Solid(1, 1, kRed)));
}

TEST_F(SdlRendererTest, EncodedPictureBecomesTexture) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 30, 20, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 255, 255));
  // A memory stream cannot grow, so the buffer must be large enough from the start. The raw
  // picture is 30 * 20 * 4 = 2400 bytes, well below 64 KiB.
  std::vector<uint8_t> png(64 * 1024);
  SDL_RWops* rw = SDL_RWFromMem(png.data(), static_cast<int>(png.size()));
  // The final 0 keeps the stream open after saving, since its position is still needed to learn
  // the length.
  ASSERT_EQ(IMG_SavePNG_RW(s, rw, 0), 0);
  // The write position is the PNG's length. Without the cut the decoder would also be handed the
  // unused rest of the buffer.
  png.resize(static_cast<size_t>(SDL_RWtell(rw)));
  SDL_RWclose(rw);
  SDL_FreeSurface(s);

  const TextureResult t = r_->CreateTextureFromBytes(png);
  ASSERT_TRUE(t.ok()) << t.error;
  made_.push_back(t.id);
  EXPECT_EQ(t.width, 30);
  EXPECT_EQ(t.height, 20);
  r_->BeginFrame(kWhite);
  r_->DrawTexture(t.id, {10, 10, 30, 20});
  r_->EndFrame();
  EXPECT_EQ(PixelAt(Frame(), 20, 20), kBlue);
}

TEST_F(SdlRendererTest, UpdateTextureReplacesPixels) {
  const TextureId id = Make(2, 2, Solid(2, 2, kRed));
  ASSERT_TRUE(r_->UpdateTexture(id, Solid(2, 2, kBlue)));
  // An update must match the texture's size: 3 by 3 is 36 bytes where 2 by 2 takes 16.
  EXPECT_FALSE(r_->UpdateTexture(id, Solid(3, 3, kBlue)));
  r_->BeginFrame(kWhite);
  r_->DrawTexture(id, {0, 0, 20, 20});
  r_->EndFrame();
  EXPECT_EQ(PixelAt(Frame(), 10, 10), kBlue);
}

// Adds the font check to the shared fixture, so text tests are reported as skipped, not failed, on
// a machine without fonts.
class SdlTextTest : public SdlRendererTest {
 protected:
  void SetUp() override {
    SdlRendererTest::SetUp();
    if (!fonts_->HasFonts()) GTEST_SKIP() << "no fonts installed";
  }
  // Dark pixels and partly covered ones inside `box`.
  std::pair<int, int> Ink(const DecodedImage& img, Rect box) {
    // Meant for black text on white, where one channel tells the coverage. Green below 64 counts
    // as dark, 64 to 223 as grey, and 224 upwards as background.
    int dark = 0, grey = 0;
    for (int y = int(box.y); y < int(box.y + box.h); ++y)
      for (int x = int(box.x); x < int(box.x + box.w); ++x) {
        const uint8_t v = PixelAt(img, x, y).g;
        dark += v < 64;
        grey += v >= 64 && v < 224;
      }
    return {dark, grey};
  }
};

TEST_F(SdlTextTest, CyrillicTextDrawsAntialiasedGlyphsInsideItsBox) {
  TextStyle st;
  st.fontSize = 32;
  const LaidOutText t = TextLayout("Привет, мир", st, *fonts_);
  r_->BeginFrame(kWhite);
  r_->DrawText(t, {50, 50}, kBlack);
  r_->EndFrame();
  const DecodedImage img = Frame();
  const auto [dark, grey] = Ink(img, {50, 50, t.width, t.height});
  EXPECT_GT(dark, 100);
  EXPECT_GT(grey, 50) << "edges should be antialiased";
  // Nothing outside the laid-out box.
  const auto [outDark, outGrey] = Ink(img, {50 + t.width + 2, 50, 100, t.height});
  // The strip starts 2 px past the laid-out width and is 100 px wide; ink there would mean that
  // layout and drawing disagree about the width.
  EXPECT_EQ(outDark + outGrey, 0);
}

TEST_F(SdlTextTest, RunColourAndOpacity) {
  TextStyle st;
  st.fontSize = 40;
  st.bold = true;
  // The colour tag must win over the black passed to DrawText.
  const LaidOutText t = TextLayout("<color=#FF0000>IIII</color>", st, *fonts_);
  r_->BeginFrame(kWhite);
  r_->DrawText(t, {10, 10}, kBlack);
  r_->EndFrame();
  const DecodedImage img = Frame();
  int red = 0;
  for (int y = 10; y < 10 + int(t.height); ++y)
    for (int x = 10; x < 10 + int(t.width); ++x) {
      const Color c = PixelAt(img, x, y);
      // White background fails this on green and blue, and black text fails it on red, so only
      // clearly red pixels are counted.
      red += c.r > 200 && c.g < 60 && c.b < 60;
    }
  EXPECT_GT(red, 50);
}

TEST_F(SdlTextTest, TenThousandCharactersAndEmojiDrawWithoutTrouble) {
  std::string text;
  while (text.size() < 20000) text += "Съешь же ещё этих мягких булок 😀 \U0001FAE0 ";
  // 600 wraps the text into lines, while 0 sets no limit and leaves very long runs to draw.
  for (float width : {600.0f, 0.0f}) {
    TextStyle st;
    st.maxWidth = width;
    const LaidOutText t = TextLayout(text, st, *fonts_);
    ASSERT_GE(t.LineCount(), 1);
    r_->BeginFrame(kWhite);
    r_->PushClip({0, 0, 720, 1280});
    r_->DrawText(t, {0, 0}, kBlack);
    r_->PopClip();
    r_->EndFrame();
    const auto [dark, grey] = Ink(Frame(), {0, 0, 720, 100});
    EXPECT_GT(dark + grey, 0) << width;
  }
  std::string emoji;
  for (int i = 0; i < 10000; ++i) emoji += "😀";
  TextStyle st;
  st.maxWidth = 600;
  // Ten thousand emoji need far more than 40 lines at this width, so the layout must stop at the
  // limit and say so in `truncated`.
  st.maxLines = 40;
  const LaidOutText t = TextLayout(emoji, st, *fonts_);
  EXPECT_EQ(t.LineCount(), 40);
  EXPECT_TRUE(t.truncated);
  r_->BeginFrame(kWhite);
  r_->DrawText(t, {0, 0}, kBlack);
  r_->EndFrame();
}

TEST_F(SdlTextTest, ClippedLinesAreNotRendered) {
  TextStyle st;
  std::string text;
  for (int i = 0; i < 500; ++i) text += "строка " + std::to_string(i) + "\n";
  const LaidOutText t = TextLayout(text, st, *fonts_);
  // The renderer is shared, and lines cached by earlier tests would otherwise be counted below.
  r_->ClearTextCache();
  r_->BeginFrame(kWhite);
  r_->PushClip({0, 0, 720, 200});
  // Shifted up by 2000, the text shows only its stretch from y 2000 to 2200. Fewer than 20 of the
  // 500 lines may reach the cache.
  r_->DrawText(t, {0, -2000}, kBlack);  // scrolled: a few lines fall inside the clip
  r_->PopClip();
  r_->EndFrame();
  EXPECT_GT(r_->TextCacheEntries(), 0u);
  EXPECT_LT(r_->TextCacheEntries(), 20u);
}

// A renderer of its own on a second offscreen window, to set cache bounds and presenting.
class OwnRenderer : public ::testing::Test {
 protected:
  // SharedHeadless comes first because it starts SDL's video side, which SDL_CreateWindow depends
  // on.
  void SetUp() override {
    auto& h = rendertest::SharedHeadless();
    ASSERT_NE(h.window, nullptr);
    fonts_ = h.fonts.get();
    win_ = SDL_CreateWindow("test", 0, 0, 200, 300, SDL_WINDOW_HIDDEN);
    ASSERT_NE(win_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    // The renderer goes before its window, since an SDL renderer is bound to the window it was
    // created for.
    renderer_.reset();
    if (win_) SDL_DestroyWindow(win_);
  }
  // An ASSERT in here returns from this function alone, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well. SDL allows one renderer per window, so an
  // earlier one must be reset before a second call.
  void Make(SdlRendererOptions o) {
    o.fonts = fonts_;
    SDL_Renderer* sdl = SDL_CreateRenderer(win_, -1, SDL_RENDERER_TARGETTEXTURE);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    renderer_ = SdlRenderer::Create(sdl, o);
    ASSERT_NE(renderer_, nullptr);
  }
  FontLibrary* fonts_ = nullptr;
  SDL_Window* win_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
};

TEST_F(OwnRenderer, TextCacheStaysWithinItsBoundAndReusesLines) {
  if (!fonts_->HasFonts()) GTEST_SKIP() << "no fonts installed";
  SdlRendererOptions o;
  o.textCacheEntries = 50;
  ASSERT_NO_FATAL_FAILURE(Make(o));
  TextStyle st;
  renderer_->BeginFrame(kWhite);
  // 200 different lines go through a cache of 50, so older entries must give way while the frame
  // is still open.
  for (int i = 0; i < 200; ++i)
    renderer_->DrawText(TextLayout("line " + std::to_string(i), st, *fonts_), {0, 0}, kBlack);
  EXPECT_EQ(renderer_->TextCacheEntries(), 50u);
  renderer_->ClearTextCache();
  const LaidOutText same = TextLayout("same line", st, *fonts_);
  renderer_->DrawText(same, {0, 0}, kBlack);
  renderer_->DrawText(same, {0, 50}, kRed);  // another colour reuses the same white glyphs
  EXPECT_EQ(renderer_->TextCacheEntries(), 1u);
  renderer_->EndFrame();
}

// A run drawn on a spare texture that held a longer run shows only itself, exactly as on a new one.
TEST_F(OwnRenderer, ARunOnARecycledTextureLooksAsOnANewOne) {
  if (!fonts_->HasFonts()) GTEST_SKIP() << "no fonts installed";
  SdlRendererOptions o;
  o.canvas = {400, 60};
  o.presentToWindow = false;
  ASSERT_NO_FATAL_FAILURE(Make(o));
  TextStyle st;
  const LaidOutText longer = TextLayout("ЖЖЖЖЖЖЖЖЖЖ", st, *fonts_);
  const LaidOutText shorter = TextLayout("ЖЖЖЖЖЖ", st, *fonts_);
  // The difference has to be wide enough for leftovers of the longer run to show beside the
  // shorter one.
  ASSERT_GT(longer.width, shorter.width + 20);
  auto draw = [this](const LaidOutText& t) {
    DecodedImage img;
    renderer_->BeginFrame(kWhite);
    renderer_->DrawText(t, {0, 0}, kBlack);
    renderer_->EndFrame();
    EXPECT_TRUE(renderer_->ReadPixels(img));
    return img;
  };
  draw(longer);
  renderer_->ClearTextCache();  // its texture becomes a spare
  const DecodedImage recycled = draw(shorter);
  // A new renderer has no spare textures, so the next draw gives the reference picture.
  renderer_.reset();
  ASSERT_NO_FATAL_FAILURE(Make(o));
  const DecodedImage fresh = draw(shorter);
  ASSERT_EQ(recycled.rgba.size(), fresh.rgba.size());
  // Two blank images would also be equal, so the dark count proves that text was drawn at all.
  int dark = 0, differ = 0;
  for (int y = 0; y < fresh.height; ++y)
    for (int x = 0; x < fresh.width; ++x) {
      dark += PixelAt(fresh, x, y).r < 128;
      differ += !(PixelAt(fresh, x, y) == PixelAt(recycled, x, y));
    }
  EXPECT_GT(dark, 0);
  EXPECT_EQ(differ, 0);
}

TEST_F(OwnRenderer, PresentingToTheWindowKeepsTheCanvasReadable) {
  SdlRendererOptions o;
  // Differs from the 200 by 300 window on purpose: the size read back must be the canvas's.
  o.canvas = {90, 160};
  o.presentToWindow = true;
  ASSERT_NO_FATAL_FAILURE(Make(o));
  renderer_->BeginFrame(kBlue);
  renderer_->FillRect({0, 0, 45, 160}, kRed);
  renderer_->EndFrame();
  DecodedImage img;
  ASSERT_TRUE(renderer_->ReadPixels(img));
  EXPECT_EQ(img.width, 90);
  EXPECT_EQ(img.height, 160);
  EXPECT_EQ(PixelAt(img, 10, 80), kRed);
  EXPECT_EQ(PixelAt(img, 80, 80), kBlue);
  // Drawing goes on into the canvas after a present.
  renderer_->BeginFrame(kWhite);
  // If presenting left the window as the drawing target, this clear would miss the canvas and the
  // old red would still be read.
  renderer_->EndFrame();
  ASSERT_TRUE(renderer_->ReadPixels(img));
  EXPECT_EQ(PixelAt(img, 10, 80), kWhite);
}

TEST_F(OwnRenderer, UnbalancedClipsAreReportedAndReset) {
  ASSERT_NO_FATAL_FAILURE(Make({}));
  LogCapture log;
  renderer_->BeginFrame(kWhite);
  renderer_->PopClip();
  EXPECT_TRUE(log.Contains("PopClip without"));
  renderer_->PushClip({0, 0, 10, 10});
  renderer_->EndFrame();
  EXPECT_TRUE(log.Contains("clip"));
  EXPECT_EQ(renderer_->ClipDepth(), 0u);
  renderer_->BeginFrame(kWhite);
  // A clip of 10 by 10 surviving from the last frame would leave (500, 500) white.
  renderer_->FillRect({0, 0, 720, 1280}, kRed);
  renderer_->EndFrame();
  DecodedImage img;
  ASSERT_TRUE(renderer_->ReadPixels(img));
  EXPECT_EQ(PixelAt(img, 500, 500), kRed);
}

}  // namespace
}  // namespace engine
