/*
 * Drives a VideoPlayer with real clips, a null renderer and a clock stepped by hand, and checks
 * what its events and getters report. The fixture gives each test a fresh player and counts its
 * events. A test prepares an address, waits for ready or an error, then steps on with Pump, which
 * updates the player and moves the clock. Decoding runs on another thread, so tests wait for a
 * condition and not for a fixed number of steps. Two parameterised suites run one body over good
 * clips and another over bad addresses.
 */
#include "engine/video/video_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "tests/engine/video/video_test_util.h"

namespace {

using engine::ManualClock;
using engine::VideoPlayer;
using videotest::Media;
using videotest::Pump;

class VideoPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Makes the clips before the first player exists; calls after the first one in the process
    // just return the path.
    videotest::MediaDir();
    Make();
  }
  void Make(engine::VideoPlayerOptions o = {}) {
    // Destroys the old player first: assigning alone would build the new one while the old still
    // lived on the same renderer. It also means no old event can touch the counters once they are
    // zeroed below.
    player.reset();
    player = std::make_unique<VideoPlayer>(renderer, o);
    prepared = ends = errors = 0;
    lastError.clear();
    player->prepareCompleted.Listen([this] { ++prepared; });
    player->loopPointReached.Listen([this] { ++ends; });
    player->errorReceived.Listen([this](const std::string& e) {
      ++errors;
      lastError = e;
    });
  }
  bool WaitPrepared() {
    // Errors end the wait as well, so true means the attempt was settled, not that it worked.
    // Callers check the counters to tell which.
    return Pump(*player, clock, [&] { return prepared > 0 || errors > 0; });
  }
  // Plays to the end (or a step limit), recording each shown frame index.
  std::vector<int64_t> PlayToEnd() {
    std::vector<int64_t> shown;
    // Compares with the count at entry, so a test can play to the end more than once.
    const int before = ends;
    player->Play();
    Pump(*player, clock, [&] {
      // Runs after each Update. A picture that stays up for several steps is recorded once, so the
      // list holds changes of frame and not steps.
      if (shown.empty() || shown.back() != player->Frame()) shown.push_back(player->Frame());
      return ends > before;
    });
    return shown;
  }

  // Declared before the player so that it is destroyed after it: members go in reverse order, and
  // the player releases its textures on the way out.
  engine::NullRenderer renderer;
  ManualClock clock;
  std::unique_ptr<VideoPlayer> player;
  int prepared = 0, ends = 0, errors = 0;
  std::string lastError;
};

struct MediaCase {
  // Becomes part of the test's name, so it must be unique in the suite and hold only letters,
  // digits and underscores.
  const char* name;
  const char* file;
  bool muted;
  int width, height;
  double length;
  int64_t frames;
};

class PlayThrough : public VideoPlayerTest, public ::testing::WithParamInterface<MediaCase> {};

TEST_P(PlayThrough, PlaysEveryFrameToTheEndAndReportsTheEndOnce) {
  const MediaCase& c = GetParam();
  player->SetMuted(c.muted);
  player->Prepare(Media(c.file));
  EXPECT_FALSE(player->IsPrepared());
  ASSERT_TRUE(WaitPrepared());
  ASSERT_EQ(errors, 0) << lastError;
  EXPECT_EQ(prepared, 1);
  EXPECT_TRUE(player->IsPrepared());
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_EQ(player->Width(), c.width);
  EXPECT_EQ(player->Height(), c.height);
  EXPECT_NEAR(player->Length(), c.length, 0.1);
  // Allows one frame either way, so the bounds below are loosened to match: for 90 frames the last
  // index is 89, and 88 is accepted.
  EXPECT_NEAR(double(player->FrameCount()), double(c.frames), 1.0);
  EXPECT_NE(player->Texture(), engine::kNoTexture);
  EXPECT_EQ(player->Frame(), 0);
  // The dummy sound driver has no real output: the picture follows the scene time.
  EXPECT_FALSE(player->HasAudioOutput());

  const std::vector<int64_t> shown = PlayToEnd();
  ASSERT_EQ(ends, 1);
  EXPECT_FALSE(player->IsPlaying());
  ASSERT_FALSE(shown.empty());
  // Strictly rising indexes mean the picture never goes back during one play.
  for (size_t i = 1; i < shown.size(); ++i) ASSERT_LT(shown[i - 1], shown[i]) << "at " << i;
  // One step of the scene clock is one frame, so none is skipped.
  EXPECT_GE(shown.size(), size_t(c.frames) - 1);
  EXPECT_GE(player->Frame(), c.frames - 2);
  EXPECT_NEAR(player->Time(), c.length, 0.1);

  // Frames after the end change nothing and the end is not reported again.
  const int64_t last = player->Frame();
  // The predicate never holds, so Pump runs all 30 steps, one second of scene time, and its false
  // result means nothing here.
  Pump(
      *player, clock, [] { return false; }, 30);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(player->Frame(), last);
  EXPECT_EQ(errors, 0);
}

// 90 frames in 3 s is 30 a second, the same as Pump's step. silent.mp4 has 50 in 2 s, or 25 a
// second, so a step of 1/30 s is shorter than a frame and some steps show nothing new.
INSTANTIATE_TEST_SUITE_P(Media, PlayThrough,
                         ::testing::Values(MediaCase{"mp4_720p_sound", "demo.mp4", false, 1280, 720, 3.0, 90},
                                           MediaCase{"mp4_720p_muted", "demo.mp4", true, 1280, 720, 3.0, 90},
                                           MediaCase{"webm_480p", "demo.webm", false, 854, 480, 3.0, 90},
                                           MediaCase{"mp4_without_sound", "silent.mp4", false, 320, 240, 2.0,
                                                     50}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(VideoPlayerTest, PlayAskedBeforeReadyStartsOnceReady) {
  player->Prepare(Media("silent.mp4"));
  player->Play();
  EXPECT_FALSE(player->IsPlaying());
  ASSERT_TRUE(WaitPrepared());
  // WaitPrepared returns straight after the Update that reported ready, so the early Play must
  // have taken effect within that same Update.
  EXPECT_TRUE(player->IsPlaying());
  ASSERT_TRUE(Pump(*player, clock, [&] { return player->Frame() >= 10; }));
}

TEST_F(VideoPlayerTest, SeekWhilePausedShowsTheFrameThereAndPlaysOnFromIt) {
  player->Prepare(Media("demo.mp4"));
  ASSERT_TRUE(WaitPrepared());
  player->Seek(2.0);
  // The time jumps to the target at once, while the picture has to wait for the decoder.
  EXPECT_DOUBLE_EQ(player->Time(), 2.0);
  // At 30 frames a second, 2.0 s is frame 60.
  ASSERT_TRUE(Pump(*player, clock, [&] { return player->Frame() == 60; })) << player->Frame();
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_DOUBLE_EQ(player->Time(), 2.0);

  const std::vector<int64_t> shown = PlayToEnd();
  ASSERT_EQ(ends, 1);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), 60);
  EXPECT_GE(player->Frame(), 88);
  // Frames 60 to 89 are 30 pictures; the bound leaves room for one more.
  EXPECT_LE(shown.size(), 31u);
}

TEST_F(VideoPlayerTest, SeekBackWhilePlayingRewinds) {
  player->Prepare(Media("demo.mp4"));
  ASSERT_TRUE(WaitPrepared());
  player->Play();
  ASSERT_TRUE(Pump(*player, clock, [&] { return player->Frame() >= 45; }));
  player->Seek(0.5);
  // The old picture may stay up until the target is decoded, so this waits for the index to drop.
  // Then 0.5 s x 30 gives frame 15.
  ASSERT_TRUE(Pump(*player, clock, [&] { return player->Frame() < 45; }));
  EXPECT_NEAR(double(player->Frame()), 15, 1);
  EXPECT_TRUE(player->IsPlaying());
}

TEST_F(VideoPlayerTest, SeeksOutsideTheVideoAreClamped) {
  player->Prepare(Media("silent.mp4"));
  ASSERT_TRUE(WaitPrepared());
  player->Seek(-5);
  EXPECT_DOUBLE_EQ(player->Time(), 0);
  // NaN compares false with every number, so it is a case apart from too low and too high. The
  // time must stay at 0, where the seek above left it.
  player->Seek(std::nan(""));
  EXPECT_DOUBLE_EQ(player->Time(), 0);
  player->Seek(100);
  EXPECT_NEAR(player->Time(), player->Length(), 1e-9);
  // Playing from the very end must still report the end, and without an error.
  player->Play();
  ASSERT_TRUE(Pump(*player, clock, [&] { return ends > 0; }));
  EXPECT_EQ(errors, 0);
}

TEST_F(VideoPlayerTest, PauseHoldsTheFrameAndPlayGoesOn) {
  player->Prepare(Media("demo.mp4"));
  ASSERT_TRUE(WaitPrepared());
  player->Play();
  ASSERT_TRUE(Pump(*player, clock, [&] { return player->Frame() >= 20; }));
  player->Pause();
  const int64_t held = player->Frame();
  const double at = player->Time();
  Pump(
      *player, clock, [] { return false; }, 60);  // two seconds of scene time
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_EQ(player->Frame(), held);
  EXPECT_DOUBLE_EQ(player->Time(), at);
  // The decoder has its own thread and could run ahead during the pause; the queue limit has to
  // hold it back. The fixture's player uses default options, hence the default limit.
  EXPECT_LE(player->QueuedFrames(), engine::VideoPlayerOptions{}.queueFrames);
  player->Play();
  ASSERT_TRUE(Pump(*player, clock, [&] { return player->Frame() > held; }));
  // Exactly the next frame: the two seconds spent paused must not be added to the playing
  // position.
  EXPECT_EQ(player->Frame(), held + 1);
}

TEST_F(VideoPlayerTest, LoopingStartsAgainAndReportsEachEnd) {
  player->SetLooping(true);
  player->Prepare(Media("silent.mp4"));
  ASSERT_TRUE(WaitPrepared());
  player->Play();
  // Two ends take about 4 s of scene time, or 120 steps, far below Pump's limit of 4000.
  ASSERT_TRUE(Pump(*player, clock, [&] { return ends >= 2; }));
  EXPECT_TRUE(player->IsPlaying());
  ASSERT_TRUE(Pump(*player, clock, [&] { return player->Frame() >= 5; }));
  EXPECT_EQ(ends, 2);
}

TEST_F(VideoPlayerTest, PlayAfterTheEndStartsFromTheBeginning) {
  player->Prepare(Media("silent.mp4"));
  ASSERT_TRUE(WaitPrepared());
  PlayToEnd();
  ASSERT_EQ(ends, 1);
  const std::vector<int64_t> again = PlayToEnd();
  EXPECT_EQ(ends, 2);
  // The last picture stays until the rewound one is decoded.
  ASSERT_GE(again.size(), 2u);
  // Fits both possible starts: {49, 0, ...} when the old picture is still up at the first step,
  // and {0, 1, ...} when it is not.
  EXPECT_LE(again[1], 1);
  EXPECT_GE(again.back(), 48);
}

TEST_F(VideoPlayerTest, StopEndsTheAttemptAndPlayOpensItAgain) {
  player->Prepare(Media("silent.mp4"));
  ASSERT_TRUE(WaitPrepared());
  player->Play();
  ASSERT_TRUE(Pump(*player, clock, [&] { return player->Frame() >= 10; }));
  player->Stop();
  EXPECT_FALSE(player->IsPrepared());
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_EQ(player->Frame(), 0);
  EXPECT_DOUBLE_EQ(player->Time(), 0);
  player->Play();
  ASSERT_TRUE(WaitPrepared());
  // The first open already left prepared at 1, which satisfies WaitPrepared at once. Only a count
  // of 2 shows that Play opened the video again.
  ASSERT_TRUE(Pump(*player, clock, [&] { return prepared == 2; }));
  EXPECT_TRUE(player->IsPlaying());
  ASSERT_TRUE(Pump(*player, clock, [&] { return ends > 0; }));
  EXPECT_EQ(errors, 0);
}

TEST_F(VideoPlayerTest, PrepareAnotherVideoReplacesTheFirst) {
  player->Prepare(Media("demo.mp4"));
  player->Prepare(Media("silent.mp4"));
  ASSERT_TRUE(WaitPrepared());
  // Ten more steps give a late event from the replaced attempt the chance to show up in the count.
  Pump(
      *player, clock, [] { return false; }, 10);
  EXPECT_EQ(prepared, 1);
  // silent.mp4 is 320 wide and demo.mp4 1280, so the width tells which one won.
  EXPECT_EQ(player->Width(), 320);
  EXPECT_EQ(renderer.LiveTextures(), 1u);
}

TEST_F(VideoPlayerTest, HandlerMayDestroyThePlayerAtTheEnd) {
  // The event is raised from inside Update, so the player is destroyed while its own method is
  // still running. Update must not touch a member after such a handler returns.
  player->loopPointReached.Listen([this] { player.reset(); });
  player->Prepare(Media("silent.mp4"));
  ASSERT_TRUE(WaitPrepared());
  player->Play();
  // The pointer is tested before each Update, because the handler may have emptied it during the
  // one before.
  for (int i = 0; i < 4000 && player; ++i) {
    player->Update(clock.Now());
    clock.Advance(1.0 / 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(player);
  EXPECT_EQ(renderer.LiveTextures(), 0u);
}

TEST_F(VideoPlayerTest, LargeVideosAreScaledToTheSideLimit) {
  engine::VideoPlayerOptions o;
  o.maxSide = 640;
  Make(o);
  player->Prepare(Media("demo.mp4"));
  ASSERT_TRUE(WaitPrepared());
  // 1280 is twice the limit of 640, so both sides are halved and 720 becomes 360.
  EXPECT_EQ(player->Width(), 640);
  EXPECT_EQ(player->Height(), 360);
}

// SDL's disk driver consumes sound at the real rate, so this one runs for the video's length.
TEST_F(VideoPlayerTest, WithSoundThePictureFollowsTheSoundDevice) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  videotest::TempDir dir;
  // Sends the driver's output into the temporary directory, so it is removed with it. The
  // variables are set before Make, ahead of anything the new player does with sound.
  setenv("SDL_DISKAUDIOFILE", dir.Write("sound.raw", "").c_str(), 1);
  engine::VideoPlayerOptions o;
  o.anyAudioDriver = true;
  Make(o);
  player->Prepare(Media("demo.mp4"));
  ASSERT_TRUE(WaitPrepared());
  ASSERT_EQ(errors, 0) << lastError;
  ASSERT_TRUE(player->HasAudioOutput());
  const double playStart = clock.Now();
  player->Play();
  // The scene clock creeps at a fifth of real time or less: a picture that reaches the end
  // long before the scene time does followed the sound device.
  std::vector<int64_t> shown;
  // A limit in real time: a player that stalls fails the check on ends instead of looping for
  // good.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ends == 0 && std::chrono::steady_clock::now() < giveUp) {
    player->Update(clock.Now());
    if (shown.empty() || shown.back() != player->Frame()) shown.push_back(player->Frame());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    clock.Advance(0.001);
  }
  // Put back before the ASSERT below, which leaves the function when it fails.
  unsetenv("SDL_DISKAUDIOFILE");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(ends, 1) << "last frame " << player->Frame() << " at " << player->Time();
  // The 3 s clip takes at least 3 s of sleeping, during which the scene clock gains about 0.6 s at
  // 1 ms for each 5 ms. A picture led by the scene clock would need about 3 s of it, so 2.0
  // separates the two.
  EXPECT_LT(clock.Now() - playStart, 2.0);
  EXPECT_GE(player->Frame(), 85);
  // In real time a picture may be skipped, so only a third of the 90 is asked for.
  EXPECT_GT(shown.size(), 30u);
  for (size_t i = 1; i < shown.size(); ++i) ASSERT_LT(shown[i - 1], shown[i]);
}

// --- served over HTTP -------------------------------------------------------------------

TEST_F(VideoPlayerTest, PlaysAVideoServedOverHttp) {
  videotest::LoopbackHttp http;
  http.Put("/media/demo.mp4", videotest::ReadAll(Media("demo.mp4")));
  // The server drops the query before its lookup, so the path stored above is still found.
  player->Prepare(http.Url("/media/demo.mp4?token=secret"));
  ASSERT_TRUE(WaitPrepared());
  ASSERT_EQ(errors, 0) << lastError;
  EXPECT_NEAR(player->Length(), 3.0, 0.1);
  PlayToEnd();
  EXPECT_EQ(ends, 1);
  EXPECT_GE(player->Frame(), 88);
  EXPECT_GE(http.Requests(), 1);
}

TEST_F(VideoPlayerTest, ServerThatNeverAnswersTimesOut) {
  videotest::LoopbackHttp http;
  engine::VideoPlayerOptions o;
  // Short enough to come before Pump gives up: 4000 steps of at least 1 ms are 4 s or more.
  o.ioTimeoutSeconds = 0.3;
  Make(o);
  player->Prepare(http.Url("/hang"));
  ASSERT_TRUE(WaitPrepared());
  EXPECT_EQ(prepared, 0);
  EXPECT_EQ(errors, 1);
  EXPECT_NE(lastError.find("no answer"), std::string::npos) << lastError;
}

TEST_F(VideoPlayerTest, StoppingAHangingOpenDoesNotWaitForIt) {
  videotest::LoopbackHttp http;
  player->Prepare(http.Url("/hang"));
  // Lets the open get under way, so that Stop meets an attempt still waiting for its answer.
  Pump(
      *player, clock, [] { return false; }, 20);
  const auto start = std::chrono::steady_clock::now();
  player->Stop();
  player->Prepare(Media("silent.mp4"));
  ASSERT_TRUE(WaitPrepared());
  player.reset();  // joins the aborted attempt too
  // Covers the Stop, the second open and the destruction together.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // An attempt that was stopped on purpose must not report an error.
  EXPECT_EQ(errors, 0) << lastError;
}

// --- bad input ----------------------------------------------------------------------------

struct BadCase {
  const char* name;
  // Returns the address to prepare; may write files into `dir` or pages into `http`.
  std::function<std::string(const videotest::TempDir& dir, videotest::LoopbackHttp& http)> make;
  const char* errorPart;  // expected in the error text
};

class BadInput : public VideoPlayerTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInput, ReportsAnErrorOnceAndNeverBecomesReady) {
  videotest::TempDir dir;
  videotest::LoopbackHttp http;
  const std::string url = GetParam().make(dir, http);
  // Starts before Prepare, so a message logged during that call is captured too.
  engine::LogCapture log;
  player->Prepare(url);
  // Asks to play before the outcome is known; the failure must cancel the request, as IsPlaying
  // shows below.
  player->Play();
  ASSERT_TRUE(WaitPrepared());
  // More steps after the failure would bring out a second report.
  Pump(
      *player, clock, [] { return false; }, 10);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(prepared, 0);
  EXPECT_FALSE(player->IsPrepared());
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_EQ(player->Error(), lastError);
  EXPECT_NE(lastError.find(GetParam().errorPart), std::string::npos) << lastError;
  EXPECT_TRUE(log.Contains("[video] " + lastError));
  EXPECT_FALSE(log.Contains("secret")) << "the address's query must not be logged";
}

INSTANTIATE_TEST_SUITE_P(
    Media, BadInput,
    ::testing::Values(
        BadCase{"missing_file",
                [](const auto& dir, auto&) { return dir.Write("x", "") + ".missing.mp4?k=secret"; },
                "No such file"},
        BadCase{"empty_address", [](const auto&, auto&) { return std::string(); }, "no video address"},
        BadCase{"garbage_bytes",
                [](const auto& dir, auto&) {
                  std::string junk(64 * 1024, '\0');
                  // A fixed formula, not a random source, so each run tries the same 64 KiB.
                  for (size_t i = 0; i < junk.size(); ++i) junk[i] = char((i * 2654435761u) >> 13);
                  return dir.Write("junk.mp4", junk);
                },
                "cannot open"},
        BadCase{"text_file", [](const auto& dir, auto&) { return dir.Write("notes.mp4", "hello, world\n"); },
                "cannot open"},
        BadCase{"truncated_mp4",
                [](const auto& dir, auto&) {
                  // Keeps only the first 1500 bytes. The error is expected to name the file, with
                  // no particular wording.
                  return dir.Write("cut.mp4", videotest::ReadAll(Media("demo.mp4")).substr(0, 1500));
                },
                "cut.mp4"},
        BadCase{"sound_without_video",
                [](const auto& dir, auto&) {
                  // Sound only: a video player has nothing to show.
                  const std::string out = dir.Write("tone.m4a", "");
                  // -y lets ffmpeg overwrite the empty file made just above, -nostdin keeps it off
                  // the terminal, and the quotes hold a path with spaces together.
                  const std::string cmd =
                      "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
                      "sine=duration=0.5 -c:a aac '" +
                      out + "'";
                  // ADD_FAILURE records the failure and goes on; an ASSERT cannot be used in a
                  // function that returns a value.
                  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "ffmpeg failed";
                  return out;
                },
                "holds no video"},
        BadCase{"http_404", [](const auto&, auto& http) { return http.Url("/nothing.mp4?token=secret"); },
                "404"},
        BadCase{"http_not_a_video",
                [](const auto&, auto& http) {
                  http.Put("/page.mp4", "<html><body>not a video</body></html>");
                  return http.Url("/page.mp4");
                },
                "cannot open"},
        BadCase{"remote_playlist_naming_a_local_file",
                [](const auto&, auto& http) {
                  // The playlist comes over HTTP but points to a file on this machine. That file
                  // is a playable clip, so the expected error shows that it was not opened through
                  // the list.
                  http.Put("/list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\nfile://" +
                                             Media("demo.mp4") + "\n#EXT-X-ENDLIST\n");
                  return http.Url("/list.m3u8");
                },
                "list.m3u8"},
        BadCase{"protocol_not_allowed",
                [](const auto& dir, auto&) {
                  // FFmpeg's subfile protocol reads a part of another file. The file named here is
                  // a good video, so the refusal must come from the protocol and not from the
                  // content.
                  return "subfile,,start,0,end,0,,:" +
                         dir.Write("a.mp4", videotest::ReadAll(Media("silent.mp4")));
                },
                "only files and http(s)"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
