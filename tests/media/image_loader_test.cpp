/*
 * Checks picture loading without a real network or display: disc cropping, telling video URLs from
 * picture URLs, time text, and a loader's life from request to freed texture. A typical loader
 * test makes a loader, runs a frame, calls LoadImage, then answers the fake request and waits
 * until the loader is no longer busy. The manual clock moves only through Frames and Seconds, so
 * delays and fades can be tested on both sides of their limits. Downloads() counts live textures
 * above the number present after setup, which is how leaks and early frees show up.
 */
#include "media/image_loader.h"

#include <gtest/gtest.h>

#include "core/net_recorder.h"
#include "engine/render/input.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_context.h"
#include "media/video_loader.h"
#include "tests/media/media_fixture.h"

namespace lumora::test {
namespace {

// Round pictures: the centred square of any shape, opaque inside the disc, clear outside it.
struct DiscCase {
  // Becomes the test's suffix, so it must be unique in its table and made of letters and digits,
  // as GoogleTest requires.
  const char* name;
  int width, height;
};

class CropToDiscTest : public ::testing::TestWithParam<DiscCase> {};

TEST_P(CropToDiscTest, KeepsTheCentredSquareAsADisc) {
  const auto& c = GetParam();
  // The cast comes first so that the whole product is computed in size_t. The picture starts out
  // zeroed, four bytes to a pixel.
  engine::DecodedImage img{c.width, c.height, std::vector<uint8_t>(size_t(c.width) * c.height * 4, 0)};
  // Columns numbered in red, so the kept square shows where it came from.
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      uint8_t* p = &img.rgba[(size_t(y) * c.width + x) * 4];
      // Every source pixel is opaque, so a zero alpha found later can only come from the crop. The
      // widest case is 100 columns, so the column number fits in a byte.
      p[0] = uint8_t(x), p[3] = 255;
    }
  CropToDisc(img);
  const int side = std::min(c.width, c.height);
  // These must stop the test on failure, because at() below indexes the buffer with side and would
  // read outside a buffer of another size.
  ASSERT_EQ(img.width, side);
  ASSERT_EQ(img.height, side);
  ASSERT_EQ(img.rgba.size(), size_t(side) * side * 4);
  auto at = [&](int x, int y) { return &img.rgba[(size_t(y) * side + x) * 4]; };
  EXPECT_EQ(at(side / 2, side / 2)[3], 255);
  // For Wide, side is 40 and (100 - 40) / 2 = 30 columns are cut from the left, so the middle
  // pixel must carry 30 + 20 = 50. For Odd, 41 by 57, nothing is cut sideways and the value is 20.
  EXPECT_EQ(at(side / 2, side / 2)[0], uint8_t((c.width - side) / 2 + side / 2));
  // A corner lies about 1.41 radii from the centre, well outside the disc, so its alpha must be
  // exactly zero even if the rim is smoothed.
  for (auto [x, y] : {std::pair{0, 0}, {side - 1, 0}, {0, side - 1}, {side - 1, side - 1}})
    EXPECT_EQ(at(x, y)[3], 0) << x << "," << y;
  // The middle of the top row sits on the rim, where partial cover is allowed, so only a non-zero
  // alpha is asked for.
  EXPECT_EQ(at(side / 2, 0)[3] > 0, true) << "the disc touches the square's edges";
}

INSTANTIATE_TEST_SUITE_P(Shapes, CropToDiscTest,
                         ::testing::Values(DiscCase{"Square", 40, 40}, DiscCase{"Wide", 100, 40},
                                           DiscCase{"Tall", 30, 90}, DiscCase{"Odd", 41, 57}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(CropToDisc, AnEmptyOrShortPictureIsLeftAlone) {
  engine::DecodedImage empty;
  CropToDisc(empty);
  EXPECT_EQ(empty.width, 0);
  // A 4 by 4 picture needs 64 bytes and this one has 10. The crop has to compare the buffer with
  // the stated size before it touches pixels.
  engine::DecodedImage shortOne{4, 4, std::vector<uint8_t>(10, 7)};
  CropToDisc(shortOne);
  EXPECT_EQ(shortOne.rgba.size(), 10u);
}

using engine::Color;

class ImageLoaderTest : public MediaFixture {
 protected:
  // The two pictures differ in size and format, PNG at 32 by 16 and JPEG at 16 by 16, so tests
  // using both go through both decoders.
  std::string red = EncodePicture(32, 16, Color{255, 0, 0, 255});
  std::string blue = EncodePicture(16, 16, Color{0, 0, 255, 255}, false);
};

struct VideoCase {
  const char* name;
  const char* url;
  bool video;
};

class IsVideoTest : public ::testing::TestWithParam<VideoCase> {};

TEST_P(IsVideoTest, LooksAnywhereIgnoringCase) {
  EXPECT_EQ(ImageLoader::IsVideo(GetParam().url), GetParam().video);
}

// The extension may stand anywhere in the URL. MovInPath counts as video although it ends in .jpg,
// and a query after .MP4 does not hide it.
INSTANTIATE_TEST_SUITE_P(Urls, IsVideoTest,
                         ::testing::Values(VideoCase{"Mp4", "http://h/a.mp4", true},
                                           VideoCase{"UpperWithQuery", "http://h/CLIP.MP4?sig=1&x=2", true},
                                           VideoCase{"Webm", "http://h/v.webm", true},
                                           VideoCase{"Avi", "http://h/v.AVI", true},
                                           VideoCase{"MovInPath", "http://h/x.mov/pic.jpg", true},
                                           VideoCase{"Jpeg", "http://h/a.jpg", false},
                                           VideoCase{"Empty", "", false},
                                           VideoCase{"Mp3IsNot", "http://h/a.mp3", false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct TimeCase {
  const char* name;
  double seconds;
  const char* text;
};

class SecToMinTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(SecToMinTest, MinutesWithinTheHour) {
  EXPECT_EQ(VideoLoader::SecToMin(GetParam().seconds), GetParam().text);
}

// Hours are dropped: 3725 s is 62 min 5 s, and 62 modulo 60 leaves "2:05". Fractions are cut, so
// 59.9 gives "0:59". NaN and infinity need handling before any conversion to an integer, which is
// undefined for them.
INSTANTIATE_TEST_SUITE_P(
    Times, SecToMinTest,
    ::testing::Values(TimeCase{"Zero", 0, "0:00"}, TimeCase{"Five", 5, "0:05"},
                      TimeCase{"SixtyFive", 65, "1:05"}, TimeCase{"TenMinutes", 600, "10:00"},
                      TimeCase{"PastAnHour", 3725, "2:05"}, TimeCase{"Fraction", 59.9, "0:59"},
                      TimeCase{"Negative", -3, "0:00"}, TimeCase{"NotANumber", std::nan(""), "0:00"},
                      TimeCase{"Infinite", HUGE_VAL, "0:00"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(ImageLoaderTest, EmptyUrlShowsTheDefaultPicture) {
  auto& l = MakeLoader("A");
  Frames();
  EXPECT_EQ(l.Shown().texture, MediaHub::Get().DefImage.texture) << "enabled without a URL";
  l.LoadImage("");
  EXPECT_EQ(l.Shown().texture, MediaHub::Get().DefImage.texture);
  EXPECT_TRUE(l.image->Enabled());
  EXPECT_TRUE(http.sent.empty());
}

// The reward popups name the app's own coins picture where a URL would go: shown at once, never
// fetched, and kept by the hub when the loader goes.
TEST_F(ImageLoaderTest, TheCoinsPictureIsTheAppsOwn) {
  // A copy of the hub's entry, kept to compare handles after the load. at() throws if the name is
  // not registered.
  const Picture coins = MediaHub::Get().builtIn.at(kCoinsPopupImage);
  ASSERT_FALSE(coins.Empty());
  auto& l = MakeLoader("A");
  int loaded = 0;
  l.OnLoaded = [&] { ++loaded; };
  Frames();
  l.LoadImage(kCoinsPopupImage);
  EXPECT_TRUE(http.sent.empty());
  EXPECT_EQ(l.Shown().texture, coins.texture);
  EXPECT_TRUE(l.image->Enabled());
  // Full alpha straight after the call, with no frame in between: a built-in picture skips the
  // fade that a downloaded one gets.
  EXPECT_EQ(l.image->GetColor().a, 255);
  EXPECT_EQ(loaded, 1);
  l.GetNode().Destroy();
  Frames();
  // Matching the baseline rules out two mistakes at once: freeing the hub's picture with the
  // loader, and making a second texture for it.
  EXPECT_EQ(renderer.LiveTextures(), baseTextures) << "the hub's picture stays";
}

// Unlike the plain loader, this variant does not fall back to the default picture, so the widget
// stays disabled until there is something to show.
TEST_F(ImageLoaderTest, GalleryVariantShowsNothingWithoutUrl) {
  auto& l = MakeLoader<ImageLoaderGallery>("G");
  Frames();
  EXPECT_TRUE(l.Shown().Empty());
  EXPECT_FALSE(l.image->Enabled());
}

TEST_F(ImageLoaderTest, DownloadShowsThePictureWithSpinnerAndFade) {
  auto& l = MakeLoader("A");
  int loaded = 0, set = 0;
  l.OnLoaded = [&] { ++loaded; };
  l.OnImageSet.Listen([&] { ++set; });
  Frames();
  // Anything the event reported during the first frame is discarded, so the count below covers the
  // download alone.
  set = 0;
  l.LoadImage("http://h/red.png");
  ASSERT_EQ(http.sent.size(), 1u);
  EXPECT_EQ(http.sent[0].request.url, "http://h/red.png");
  EXPECT_NE(l.loader, nullptr) << "spinner while downloading";
  EXPECT_FALSE(l.image->Enabled()) << "hidden until the picture is set";
  Answer(0, red, l);
  EXPECT_EQ(l.loader, nullptr);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(set, 1);
  EXPECT_TRUE(l.image->Enabled());
  EXPECT_EQ(l.image->TextureSize().x, 32);
  EXPECT_EQ(l.LoadedTexture().texture, l.image->Texture());
  // Answer runs frames without moving the clock, so the fade is still near its start here. It has
  // to be finished 1.05 s later.
  EXPECT_LT(l.image->GetColor().a, 128) << "fades in";
  Seconds(1.05);
  EXPECT_EQ(l.image->GetColor().a, 255);
  EXPECT_EQ(Downloads(), 1u);
}

struct BadCase {
  const char* name;
  // A function rather than a ready response, so that the encoding in Truncated() happens while the
  // test runs and not while the table is being built.
  std::function<engine::HttpResponse()> reply;
};

// Uses WithParamInterface because TestWithParam would bring in a second ::testing::Test base
// beside the fixture's.
class BadInputTest : public ImageLoaderTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInputTest, LoggedAndNothingShown) {
  auto& l = MakeLoader("A");
  int loaded = 0;
  l.OnLoaded = [&] { ++loaded; };
  Frames();
  l.LoadImage("http://h/bad.jpg");
  // Finish hands over a whole response, including failures, where Answer can only give a body with
  // status 200.
  http.Finish(0, GetParam().reply());
  // Settle gives up after 20 seconds of real time, so a loader that stays busy after a bad reply
  // fails here instead of hanging the run.
  ASSERT_TRUE(Settle([&] { return !l.Busy(); }));
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(l.loader, nullptr) << "the spinner goes";
  EXPECT_FALSE(l.image->Enabled());
  EXPECT_EQ(Downloads(), 0u);
  EXPECT_FALSE(l.isLoading);
}

// Half of a valid JPEG: it begins like a real picture, so the damage shows only when the data is
// decoded.
std::string Truncated() {
  std::string jpeg = EncodePicture(64, 64, Color{10, 200, 10, 255}, false);
  return jpeg.substr(0, jpeg.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BadInputTest,
    ::testing::Values(BadCase{"NotFound",
                              [] {
                                // A failed response may still carry a body. That text must not be
                                // treated as picture data.
                                return engine::HttpResponse{false, 404, "Not Found", "HTTP 404"};
                              }},
                      BadCase{"NetworkError",
                              [] {
                                return engine::HttpResponse{false, 0, "", "Couldn't connect to server"};
                              }},
                      BadCase{"NotAPicture",
                              [] {
                                // The transfer itself succeeds here, so the loader has to cope
                                // with a failure that comes from decoding.
                                return engine::HttpResponse{true, 200, "<html>hello</html>", ""};
                              }},
                      BadCase{"EmptyBody",
                              [] {
                                return engine::HttpResponse{true, 200, "", ""};
                              }},
                      BadCase{"TruncatedJpeg",
                              [] {
                                return engine::HttpResponse{true, 200, Truncated(), ""};
                              }}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(ImageLoaderTest, HugePictureIsScaledDownOffTheFrame) {
  auto& l = MakeLoader("A");
  Frames();
  l.LoadImage("http://h/huge.png");
  // Calls the fake network directly, since the fixture's Answer would wait for the decode and
  // leave nothing to measure. The picture is encoded before the timer starts, so only the frame is
  // timed. Decoded, it would take 8000 * 8000 * 4 = 256 MB.
  http.Answer(0, EncodePicture(8000, 8000, Color{1, 2, 3, 255}));
  // Decoding runs beside the frames: a frame stays quick while it is under way.
  const auto start = std::chrono::steady_clock::now();
  scene.Frame();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  ASSERT_TRUE(Settle([&] { return !l.Busy(); }));
  // The source is square, so checking one side is enough for the limit.
  EXPECT_LE(l.image->TextureSize().x, engine::kMaxDecodedSide);
  EXPECT_TRUE(l.image->Enabled());
}

TEST_F(ImageLoaderTest, CachedUrlIsSharedAndShownAtOnce) {
  auto& a = MakeLoader("A");
  auto& b = MakeLoader("B");
  Frames();
  // The fourth argument puts the texture in the shared cache under its URL. The second would force
  // a reload, and the third chooses the muted view when the URL is a video.
  a.LoadImage("http://h/banner.png", false, true, true);
  Answer(0, red, a);
  ASSERT_EQ(ImageLoader::HashTexture().count("http://h/banner.png"), 1u);
  int loaded = 0;
  b.OnLoaded = [&] { ++loaded; };
  // Everything below is checked without running a frame, so a cached picture must be in place and
  // OnLoaded called before LoadImage returns.
  b.LoadImage("http://h/banner.png", false, true, true);
  EXPECT_EQ(http.sent.size(), 1u) << "no second download";
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(b.loader, nullptr) << "no spinner";
  EXPECT_EQ(b.image->Texture(), a.image->Texture());
  EXPECT_EQ(b.image->GetColor().a, 255) << "no fade-in";
  // Cached textures live on when their loaders go.
  a.GetNode().Destroy();
  b.GetNode().Destroy();
  Frames();
  // The texture still alive belongs to the cache. The fixture's destructor releases it through
  // ClearCache, so it does not reach the next test.
  EXPECT_EQ(Downloads(), 1u);
}

TEST_F(ImageLoaderTest, UncachedUrlIsDownloadedEveryTime) {
  auto& a = MakeLoader("A");
  Frames();
  a.LoadImage("http://h/red.png");
  Answer(0, red, a);
  const auto first = a.image->Texture();
  // The same URL without the cache flag sends a new request. The old texture must outlive that
  // request and be freed only once the new one is set.
  a.LoadImage("http://h/red.png");
  ASSERT_EQ(http.sent.size(), 2u);
  EXPECT_EQ(a.image->Texture(), first) << "the shown picture stays until replaced";
  Answer(1, red, a);
  EXPECT_NE(a.image->Texture(), first);
  EXPECT_EQ(Downloads(), 1u) << "the replaced texture is freed";
}

TEST_F(ImageLoaderTest, ForceReloadClearsFirst) {
  auto& a = MakeLoader("A");
  Frames();
  a.LoadImage("http://h/me.png");
  Answer(0, red, a);
  // With the second argument true the old picture goes at once, before the reply, whereas a plain
  // reload keeps it on show.
  a.LoadImage("http://h/me.png", true);
  EXPECT_TRUE(a.Shown().Empty());
  EXPECT_FALSE(a.image->Enabled());
  EXPECT_EQ(Downloads(), 0u);
  Answer(1, blue, a);
  EXPECT_TRUE(a.image->Enabled());
}

TEST_F(ImageLoaderTest, SharedTextureFreedOnlyWhenTheLastLoaderLetsGo) {
  auto& a = MakeLoader("A");
  auto& b = MakeLoader("B");
  Frames();
  a.LoadImage("http://h/thumb.png");
  Answer(0, red, a);
  // Shares a's texture without a request. InstancesList maps a texture to the loaders showing it,
  // and the texture may be freed only when that list becomes empty.
  b.SetSprite(a.LoadedTexture());
  const auto tex = a.image->Texture();
  ASSERT_EQ(ImageLoader::InstancesList().at(tex).size(), 2u);

  a.GetNode().SetActive(false);  // reset: b still shows it
  EXPECT_EQ(Downloads(), 1u);
  EXPECT_EQ(b.image->Texture(), tex);
  b.GetNode().Destroy();
  Frames();
  EXPECT_EQ(Downloads(), 0u);
  // The entry must go together with the texture, or a later texture given the same handle would
  // inherit old users.
  EXPECT_EQ(ImageLoader::InstancesList().count(tex), 0u);
}

TEST_F(ImageLoaderTest, ManyLoadsLeaveNoTextures) {
  auto& a = MakeLoader("A");
  Frames();
  for (int i = 0; i < 20; ++i) {
    a.LoadImage("http://h/p" + std::to_string(i) + ".png");
    // The newest request is the last one in sent. Alternating the pictures makes each load replace
    // one of a different size and format.
    Answer(http.sent.size() - 1, i % 2 ? red : blue, a);
    EXPECT_EQ(Downloads(), 1u) << i;
  }
  a.GetNode().Destroy();
  Frames();
  EXPECT_EQ(Downloads(), 0u);
}

TEST_F(ImageLoaderTest, LoadWhileInactiveStartsShortlyAfterEnable) {
  auto& a = MakeLoader("A");
  Frames();
  a.GetNode().SetActive(false);
  // The URL is only remembered while the node is inactive. The request waits for the next enable
  // plus a short delay.
  a.LoadImage("http://h/later.png");
  EXPECT_TRUE(http.sent.empty());
  a.GetNode().SetActive(true);
  Frames(1, 0.03);
  EXPECT_TRUE(http.sent.empty()) << "waits 0.05 s";
  // Together with the 0.03 s frame this makes 0.09 s since the enable, past the 0.05 s wait.
  Seconds(0.06);
  ASSERT_EQ(http.sent.size(), 1u);
  EXPECT_EQ(http.sent[0].request.url, "http://h/later.png");
}

TEST_F(ImageLoaderTest, GalleryReloadsAfterHalfASecond) {
  auto& a = MakeLoader<ImageLoaderGallery>("G");
  Frames();
  a.GetNode().SetActive(false);
  a.LoadImage("http://h/g.png");
  a.GetNode().SetActive(true);
  // The gallery variant waits longer than the plain loader: nothing at 0.4 s, and the request is
  // out by 0.55 s.
  Seconds(0.4);
  EXPECT_TRUE(http.sent.empty());
  Seconds(0.15);
  EXPECT_EQ(http.sent.size(), 1u);
}

TEST_F(ImageLoaderTest, DownloadInterruptedByDisableResumesOnEnable) {
  auto& a = MakeLoader("A");
  Frames();
  a.LoadImage("http://h/slow.png");
  ASSERT_EQ(http.InFlight(), 1u);
  a.GetNode().SetActive(false);
  EXPECT_EQ(http.InFlight(), 0u) << "cancelled with the component";
  EXPECT_EQ(a.loader, nullptr);
  a.GetNode().SetActive(true);
  Seconds(0.1);
  // The cancelled request keeps its place in sent, so the repeated one has index 1.
  ASSERT_EQ(http.sent.size(), 2u);
  Answer(1, red, a);
  EXPECT_TRUE(a.image->Enabled());
}

TEST_F(ImageLoaderTest, KeptPictureSurvivesDisableAndIsNotReloaded) {
  auto& a = MakeLoader("A");
  a.keepOnDisable = true;
  Frames();
  a.LoadImage("http://h/keep.png");
  Answer(0, red, a);
  a.GetNode().SetActive(false);
  a.GetNode().SetActive(true);
  // Well past the 0.05 s start delay, so an unwanted reload would have been sent by now.
  Seconds(0.2);
  EXPECT_EQ(http.sent.size(), 1u);
  EXPECT_EQ(Downloads(), 1u);
  EXPECT_TRUE(a.image->Enabled());
}

// Home cards, winner lines and wheel items keep their picture while hidden: one hidden in the
// middle of its fade-in must come back fully opaque, not frozen where the fade stopped.
TEST_F(ImageLoaderTest, KeptPictureHiddenDuringItsFadeComesBackOpaque) {
  auto& a = MakeLoader("A");
  a.keepOnDisable = true;
  Frames();
  a.LoadImage("http://h/fade.png");
  Answer(0, red, a);
  Seconds(0.3);
  // Stops the test if the fade is already over, because hiding the node would then prove nothing.
  ASSERT_LT(a.image->GetColor().a, 255) << "still fading";
  a.GetNode().SetActive(false);
  Frames();
  a.GetNode().SetActive(true);
  Seconds(1.5);
  EXPECT_EQ(a.image->GetColor().a, 255);
  EXPECT_EQ(http.sent.size(), 1u) << "kept, not reloaded";
}

TEST_F(ImageLoaderTest, VideoUrlPutsAVideoViewWithoutDownloading) {
  auto& a = MakeLoader("A");
  Frames();
  a.LoadImage("http://h/clip.MP4?x=1");
  EXPECT_TRUE(http.sent.empty());
  ASSERT_NE(a.Video, nullptr);
  // The node's name tells which of the two views was created, since the third argument of
  // LoadImage picks between them.
  EXPECT_EQ(a.Video->GetNode().Name(), "Video") << "muted view";
  EXPECT_TRUE(a.IsVideo());
  a.LoadImage("http://h/clip.webm", false, false);
  ASSERT_NE(a.Video, nullptr);
  EXPECT_EQ(a.Video->GetNode().Name(), "VideoAudio") << "view with sound";
  EXPECT_FALSE(a.IsVideoPrepared());
  a.LoadImage("http://h/pic.png");
  EXPECT_EQ(a.Video, nullptr) << "replaced by the picture";
}

// The finger on the seek bar holds it: the video's progress stops moving it from the drag's start
// to its end.
TEST_F(ImageLoaderTest, DraggingTheSeekBarHoldsItForTheFinger) {
  auto& a = MakeLoader("A");
  // The loader needs a real size here, because the press point is worked out from the track's
  // laid-out rectangle.
  a.GetNode().Rect().sizeDelta = {720, 400};
  Frames();
  // The fifth argument asks for the seek bar. The frame after it runs the layout, which WorldRect
  // depends on.
  a.LoadImage("http://h/clip.webm", false, false, false, true);
  ASSERT_NE(a.Video, nullptr);
  Frames();
  engine::Node* track = a.Video->GetNode().Find("SeekBar/Track");
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(track->ActiveInHierarchy()) << "shown on request";
  const engine::Rect r = engine::WorldRect(*track);
  const engine::Vec2 from{r.x + r.w * 0.2f, r.y + r.h * 0.5f};
  events.Process(engine::InputEvent::Down(from));
  EXPECT_FALSE(a.Video->isDragging) << "a press alone is a tap";
  events.Process(engine::InputEvent::Move({from.x + 60, from.y}, true));
  events.Process(engine::InputEvent::Move({from.x + 120, from.y}, true));
  EXPECT_TRUE(a.Video->isDragging);
  events.Process(engine::InputEvent::Up({from.x + 120, from.y}));
  EXPECT_FALSE(a.Video->isDragging);
  // The press is at 0.2 of the track and the finger then moves 120 pixels. On a track up to 720
  // wide that adds at least 0.167, so the handle ends above 0.36.
  EXPECT_GT(a.Video->slider->NormalizedValue(), 0.3f) << "where the finger let go";
}

TEST_F(ImageLoaderTest, VideoThatNeverBecomesReadyIsRetriedEveryFiveSeconds) {
  auto& a = MakeLoader("A");
  Frames();
  // The path names no file, so the stream cannot become ready and each retry comes from the timer
  // alone.
  a.LoadImage("/nonexistent/never.mp4");
  a.TryPlayVideo();
  ASSERT_NE(a.Video, nullptr);
  VideoLoader& v = *a.Video;
  EXPECT_EQ(v.Attempts(), 1);
  // Coarse 0.1 s frames keep the long waits short to run. The checks fall at 4.9, 5.2 and 10.3 s,
  // on either side of the five-second retries.
  Seconds(4.9, 0.1);
  EXPECT_EQ(v.Attempts(), 1);
  EXPECT_NE(v.loader, nullptr) << "spinner stays";
  Seconds(0.3, 0.1);
  EXPECT_EQ(v.Attempts(), 2);
  Seconds(5.1, 0.1);
  EXPECT_EQ(v.Attempts(), 3);
  EXPECT_NE(v.loader, nullptr);
  EXPECT_FALSE(v.isStartPlaying);
  a.TryStopVideo();
  // Longer than a full retry interval, so a timer left running after the stop would show up as a
  // fourth attempt.
  Seconds(6, 0.1);
  EXPECT_EQ(v.Attempts(), 3) << "a stopped video is not retried";
}

// The inspector sees each attempt to open a stream and how it ended; nothing stays pending once
// the video is stopped.
TEST_F(ImageLoaderTest, VideoAttemptsReachTheNetworkRecorder) {
  NetRecorder recorder;
  NetRecorder::SetActive(&recorder);
  auto& a = MakeLoader("A");
  Frames();
  a.LoadImage("/nonexistent/never.mp4");
  a.TryPlayVideo();
  // Long enough for the first attempt and one retry, hence at least two entries below.
  Seconds(5.2, 0.1);
  a.TryStopVideo();
  Frames();
  // The recorder is a local object, so it must be unhooked before it goes out of scope. Its
  // entries stay readable until then.
  NetRecorder::SetActive(nullptr);
  ASSERT_GE(recorder.Entries().size(), 2u);
  for (const auto& e : recorder.Entries()) {
    EXPECT_EQ(e.kind, NetKind::Video);
    EXPECT_EQ(e.url, "/nonexistent/never.mp4");
    EXPECT_NE(e.end, NetEnd::Pending) << "entry " << e.id;
    EXPECT_NE(e.end, NetEnd::Reply) << "a stream that never opened is no reply";
  }
}

}  // namespace
}  // namespace lumora::test
