/*
 * Checks three small helpers of the video player as tables of input and expected output: the clock
 * that sets the playing position, the shortening of addresses for display, and the choice of
 * protocols for an address. They need no media, threads or waiting. Each table feeds one test
 * body, and each row's name becomes part of the test's name.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/video/media_url.h"
#include "engine/video/playback_clock.h"

namespace {

// One step of the clock: it is reset to start, stepped once with delta, heard and starved, and
// must then stand at expected.
struct ClockCase {
  const char* name;
  double start;
  double delta;
  std::optional<double> heard;
  bool starved;
  double expected;
};

class PlaybackClockSteps : public ::testing::TestWithParam<ClockCase> {};

TEST_P(PlaybackClockSteps, MovesAsExpected) {
  const ClockCase& c = GetParam();
  engine::PlaybackClock clock;
  clock.Reset(c.start);
  clock.Step(c.delta, c.heard, c.starved);
  EXPECT_DOUBLE_EQ(clock.Position(), c.expected);
}

// A heard position replaces the scene step: from 1.0 with a step of 0.5 and sound at 1.2, the
// result is 1.2 and not 1.5. It can never pull the clock back, so sound at 1.5 leaves a clock at
// 2.0 where it is. Starving holds the clock only when no sound is heard.
INSTANTIATE_TEST_SUITE_P(
    Clock, PlaybackClockSteps,
    ::testing::Values(ClockCase{"scene_time_without_sound", 1.0, 0.5, std::nullopt, false, 1.5},
                      ClockCase{"holds_while_no_frame_is_decoded", 1.0, 0.5, std::nullopt, true, 1.0},
                      ClockCase{"sound_leads_over_scene_time", 1.0, 0.5, 1.2, false, 1.2},
                      ClockCase{"sound_leads_even_without_frames", 1.0, 0.5, 1.3, true, 1.3},
                      ClockCase{"never_runs_back_with_late_sound", 2.0, 0.1, 1.5, false, 2.0},
                      ClockCase{"negative_scene_step_is_ignored", 1.0, -3.0, std::nullopt, false, 1.0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct UrlCase {
  const char* name;
  const char* url;
  const char* safe;
};

class SafeUrls : public ::testing::TestWithParam<UrlCase> {};

TEST_P(SafeUrls, DropsWhatMayCarrySecrets) {
  EXPECT_EQ(engine::SafeMediaUrl(GetParam().url), GetParam().safe);
}

// A query and a fragment both turn into the same "?…" mark, so a reader can tell that something
// was cut. User and password go only when the @ stands before the first slash after the host;
// later it belongs to the path.
INSTANTIATE_TEST_SUITE_P(
    Url, SafeUrls,
    ::testing::Values(
        UrlCase{"plain_path", "/data/v.mp4", "/data/v.mp4"},
        UrlCase{"query_dropped", "https://cdn.example/v.mp4?token=abc", "https://cdn.example/v.mp4?…"},
        UrlCase{"fragment_dropped", "http://h/v.webm#t=3", "http://h/v.webm?…"},
        UrlCase{"user_and_password_dropped", "https://bob:pw@h:8080/a/v.mp4", "https://h:8080/a/v.mp4"},
        UrlCase{"at_sign_in_the_path_kept", "http://h/a@b/v.mp4", "http://h/a@b/v.mp4"},
        UrlCase{"scheme_like_text_in_a_path", "/tmp/a://b?x", "/tmp/a://b?…"}, UrlCase{"empty", "", ""}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The list is compared as exact text, so the order of the protocols counts too.
struct ProtocolCase {
  const char* name;
  const char* url;
  const char* protocols;
};

class MediaProtocolChoice : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(MediaProtocolChoice, AllowsOnlyWhatTheAddressNeeds) {
  EXPECT_EQ(engine::MediaProtocols(GetParam().url), GetParam().protocols);
}

// Capital letters in the scheme make no difference. A colon after a slash, as in media/a:b.mp4, is
// part of a file name and starts no scheme.
INSTANTIATE_TEST_SUITE_P(
    Url, MediaProtocolChoice,
    ::testing::Values(ProtocolCase{"https", "https://cdn/v.mp4", "http,https,tcp,tls"},
                      ProtocolCase{"http_in_capitals", "HTTP://cdn/v.mp4", "http,https,tcp,tls"},
                      ProtocolCase{"file_url", "file:///tmp/v.mp4", "file"},
                      ProtocolCase{"absolute_path", "/tmp/v.mp4", "file"},
                      ProtocolCase{"relative_path_with_colon_later", "media/a:b.mp4", "file"},
                      ProtocolCase{"nested_protocol", "subfile,,start,0,end,9,,:/etc/passwd", ""},
                      ProtocolCase{"concat", "concat:/a.mp4|/b.mp4", ""},
                      ProtocolCase{"data", "data:video/mp4;base64,AAAA", ""},
                      ProtocolCase{"ftp", "ftp://h/v.mp4", ""}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
