// The live comment feed at 1,000 messages a second for 10 seconds: a socket thread fills the
// queue while the main thread runs 60 frames a second of the stream page (drain, update,
// layout, render in the headless renderer). Reports the main thread's frame cost as a share of
// a 16.7 ms frame, the part of it the feed adds, and the messages lost or out of order.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "core/storage.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/credentials.h"
#include "engine/platform/preferences.h"
#include "engine/render/fonts.h"
#include "engine/render/window.h"
#include "engine/ui/widgets.h"
#include "streams/stream_page_request.h"
#include "streams/streams_builders.h"
#include "streams/websockets_server.h"
#include "ui/builders.h"

namespace {

using Clock = std::chrono::steady_clock;

// Stands for the network: the bench plays the socket's thread through the handlers.
class FeedSocket : public lumora::WsSocket {
 public:
  void Connect(lumora::WsSocketHandlers h) override { handlers = std::move(h); }
  void Send(std::string) override {}
  void Close() override { alive = false; }
  bool IsAlive() const override { return alive; }
  bool Finished() const override { return !alive; }
  lumora::WsSocketHandlers handlers;
  std::atomic<bool> alive{true};
};

}  // namespace

int main() {
  engine::SetLogToStderr(false);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string assets = std::string(LUMORA_SOURCE_DIR) + "/assets";
  engine::FontLibraryOptions fontOptions;
  fontOptions.searchDirs = {assets + "/fonts"};
  engine::FontLibrary fonts(fontOptions);
  engine::SetUiTextMeasurer(&fonts);
  engine::SetUiCanvasSize(engine::kReferenceCanvas);
  engine::WindowOptions windowOptions;
  windowOptions.headless = true;
  windowOptions.vsync = false;
  windowOptions.fonts = &fonts;
  std::string error;
  auto window = engine::Window::Create(windowOptions, &error);
  if (!window) {
    std::printf("no headless window: %s\n", error.c_str());
    return 1;
  }
  engine::Renderer& renderer = window->GetRenderer();
  engine::ManualClock clock;
  auto prefs = engine::MakeMemoryPreferences();
  auto creds = engine::MakeMemoryCredentialStore();
  lumora::Storage::Install(prefs.get(), creds.get(), &clock);

  int result = 0;
  {
    engine::Scene scene(clock);
    scene.Root().Rect() = engine::RectTransform::Fill();
    double layoutMs = 0, drawMs = 0;
    scene.AddLateHook([&] {
      const auto t0 = Clock::now();
      engine::UiLayout::Run(scene.Root());
      const auto t1 = Clock::now();
      renderer.BeginFrame(engine::Color{255, 255, 255, 255});
      engine::UiDraw::Draw(scene.Root(), renderer);
      renderer.EndFrame();
      layoutMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
      drawMs += std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
    });
    lumora::ui::Theme theme;
    auto& page =
        lumora::ui::BuildTitledPage(scene.Root(), lumora::PageBase::ScreenType::Stream, "Трансляция", theme);
    auto& stream = lumora::BuildStreamPage(page, theme);
    FeedSocket* socket = nullptr;
    stream.socket->makeSocket = [&socket](const std::string&) {
      auto s = std::make_unique<FeedSocket>();
      socket = s.get();
      return s;
    };
    page.GetNode().SetActive(true);
    scene.Frame();
    stream.InitContent(lumora::Json{{"wss_comments", "ws://127.0.0.1:1/comments"},
                                    {"token", "t"},
                                    {"stream_id", "1"},
                                    {"user_id", "1"},
                                    {"streamer_name", "Анна"},
                                    {"video_stream", ""}});
    // Every comment the page takes is checked for its place in the sequence.
    long expected = 0, wrong = 0;
    auto show = stream.socket->getCommentData;
    stream.socket->getCommentData = [&](const lumora::Json& m) {
      const long n = std::strtol(lumora::TextFormAt(m, "comment").value_or("-1").c_str(), nullptr, 10);
      if (n != expected) ++wrong;
      expected = n + 1;
      show(m);
    };

    // The same page without a feed, for comparison: what drawing it costs on its own.
    double idle = 0;
    for (int i = 0; i < 300; ++i) {
      const auto t0 = Clock::now();
      clock.Advance(1.0 / 60);
      scene.Frame();
      idle += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    idle /= 300;

    constexpr int kRate = 1000, kSeconds = 10, kTotal = kRate * kSeconds;
    std::atomic<bool> started{false};
    auto handlers = socket->handlers;
    std::thread producer([&] {
      started = true;
      const auto begin = Clock::now();
      for (int i = 0; i < kTotal; ++i) {
        std::this_thread::sleep_until(begin + std::chrono::microseconds(1000000LL * i / kRate));
        handlers.onMessage(
            R"({"action":"new_message","comment":")" + std::to_string(i) +
            R"( — сообщение с текстом подлиннее, чтобы строка переносилась","user_fio":"Зритель","user_id":")" +
            std::to_string(i % 50) + "\"}");
      }
    });
    while (!started) std::this_thread::yield();
    layoutMs = drawMs = 0;
    const auto frame = std::chrono::microseconds(16667);
    auto next = Clock::now();
    double busy = 0, worst = 0;
    int frames = 0;
    const auto end = Clock::now() + std::chrono::seconds(kSeconds) + std::chrono::milliseconds(100);
    while (Clock::now() < end) {
      const auto t0 = Clock::now();
      clock.Advance(1.0 / 60);
      scene.Frame();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      busy += ms;
      worst = std::max(worst, ms);
      ++frames;
      next += frame;
      std::this_thread::sleep_until(next);
    }
    producer.join();
    scene.Frame();
    std::printf("layout %.3f ms, drawing %.3f ms a frame\n", layoutMs / frames, drawMs / frames);
    const double share = 100.0 * (busy / frames) / 16.7;
    const long lost = kTotal - expected + wrong;
    std::printf(
        "stream feed: %d frames, %.3f ms a frame on average (%.3f ms without the feed), %.3f ms the longest, "
        "%ld of %d comments\n",
        frames, busy / frames, idle, worst, expected, kTotal);
    // The whole frame (drawing included, which the page costs without a feed too) and what the
    // feed adds to it.
    std::printf("stream_feed_frame_share_pct %.2f <=10\n", share);
    std::printf("stream_feed_added_share_pct %.2f <=10\n",
                100.0 * std::max(0.0, busy / frames - idle) / 16.7);
    std::printf("stream_feed_lost_or_reordered %ld <=0\n", lost);
    result = lost == 0 ? 0 : 1;
    scene.Clear();
  }
  lumora::Storage::Uninstall();
  engine::SetUiTextMeasurer(nullptr);
  return result;
}
