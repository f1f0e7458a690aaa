// The chat page with a conversation of 5,000 messages: opening it (the newest page of 50), every
// further page of 50, and one frame of scrolling once all 5,000 are shown (update, layout, render
// headless), as shares of a 60 fps frame.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "core/server.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/http.h"
#include "engine/render/fonts.h"
#include "engine/render/window.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/widgets.h"
#include "messaging/chats.h"
#include "messaging/messaging_builders.h"
#include "ui/builders.h"

namespace {

constexpr int kMessages = 5000;
// Send time, in seconds, of the message at index 0; older messages count back from it, so each run
// sees the same conversation.
constexpr int64_t kNewest = 1700000000;

// Returns the raw text between "data[key]=" and the next '&', or the end of the URL, where substr
// cuts the oversized length. A missing key gives an empty string, which atoi in Reply turns into
// 0.
std::string Param(const std::string& url, const std::string& key) {
  const std::string k = "data[" + key + "]=";
  auto p = url.find(k);
  if (p == std::string::npos) return {};
  p += k.size();
  return url.substr(p, url.find('&', p) - p);
}

// Answers every chat page from a conversation of kMessages, one a minute, three hours a day.
class ChatHttp : public engine::HttpClient {
 public:
  // Only queues the request. The callback runs later, from Pump, so a caller never gets its reply
  // inside Send.
  engine::HttpRequestId Send(engine::HttpRequest r, std::function<void(engine::HttpResponse)> done) override {
    queue_.push_back({std::move(r), std::move(done)});
    return ++n_;
  }
  void Cancel(engine::HttpRequestId) override {}
  void Pump() override {
    while (!queue_.empty()) {
      // The entry is taken off the queue before its callback runs, because the callback may call
      // Send again. A request added that way is answered in this same loop.
      auto next = std::move(queue_.front());
      queue_.pop_front();
      engine::HttpResponse res;
      res.ok = true;
      res.status = 200;
      res.body = Reply(next.first.url);
      next.second(std::move(res));
    }
  }
  size_t InFlight() const override { return queue_.size(); }

 private:
  static std::string Reply(const std::string& url) {
    const int start = std::atoi(Param(url, "start").c_str());
    const int count = std::atoi(Param(url, "count").c_str());
    lumora::Json dates = lumora::Json::array();
    int64_t day = -1;
    // Index 0 is the newest message. The end is capped at the conversation's length, so a start of
    // 5,000 or more gives an empty list of dates.
    for (int i = start; i < std::min(kMessages, start + count); ++i) {
      // The offset works out at 180 seconds per index, so neighbours are three minutes apart.
      const int64_t at = kNewest - static_cast<int64_t>(i) * 60 * 60 / 20;
      // Rounds down to midnight UTC: 1700000000 is 80,000 seconds into its day, giving 1699920000.
      // That day holds indexes 0 to 444, so a page with start 400 and count 50 has 45 messages in
      // one group and 5 in the next.
      const int64_t d = at - at % 86400;
      // The initial -1 matches no midnight here, so the first message always opens a group and
      // back() below is valid. Times only fall as i grows, so a day never reappears within one
      // reply, though two neighbouring pages can both carry it.
      if (d != day) {
        dates.push_back(lumora::Json{{"date", d}, {"messages", lumora::Json::array()}});
        day = d;
      }
      // Ids fall as messages get older, from 5000 at index 0 to 1 at the last. Sender "1" is the
      // signed-in user set in Bench::Init, so every third message is the user's own.
      dates.back()["messages"].push_back(lumora::Json{
          {"message_id", std::to_string(kMessages - i)},
          {"sender_id", i % 3 == 0 ? "1" : "2"},
          {"message", fmt::format("Сообщение номер {} о розыгрыше и доставке приза", kMessages - i)},
          {"sent_time", std::to_string(at)},
          {"data", ""}});
    }
    lumora::Json reply{{"user_fio", "Анна"}, {"count", std::to_string(kMessages)}, {"dates", dates}};
    return lumora::Dump(lumora::Json{{"result", 1}, {"response", reply}});
  }
  std::deque<std::pair<engine::HttpRequest, std::function<void(engine::HttpResponse)>>> queue_;
  engine::HttpRequestId n_ = 0;
};

// One headless scene with the chat page, shared by all three benchmarks. Init must succeed before
// Open, More or Frame is called, since they use the chat, scene and clock without checks.
struct Bench {
  engine::ManualClock clock;
  std::unique_ptr<engine::FontLibrary> fonts;
  std::unique_ptr<engine::Window> window;
  std::unique_ptr<engine::Scene> scene;
  ChatHttp http;
  lumora::UserChatController* chat = nullptr;
  engine::ScrollRect* scroll = nullptr;

  bool Init(std::string& error) {
    engine::SetLogToStderr(false);
    // The final 0 keeps a driver already chosen in the environment. Both variables must be set
    // before the window is created.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::FontLibraryOptions fontOptions;
    fontOptions.searchDirs = {std::string(LUMORA_SOURCE_DIR) + "/assets/fonts"};
    fonts = std::make_unique<engine::FontLibrary>(fontOptions);
    // The measurer is a global raw pointer to this object's fonts, which is why the destructor
    // clears it.
    engine::SetUiTextMeasurer(fonts.get());
    engine::SetUiCanvasSize(engine::kReferenceCanvas);
    engine::WindowOptions options;
    options.headless = true;
    options.vsync = false;
    options.fonts = fonts.get();
    window = engine::Window::Create(options, &error);
    if (!window) return false;
    engine::Renderer& renderer = window->GetRenderer();
    static const lumora::ui::Theme theme;
    scene = std::make_unique<engine::Scene>(clock);
    scene->Root().Rect() = engine::RectTransform::Fill();
    // Replies are delivered at the start of a frame, so a request sent just before Frame() is
    // answered within that frame.
    scene->AddPreUpdateHook([this] { http.Pump(); });
    // Layout runs before drawing so that what is drawn has its current position. Doing both in a
    // hook makes every scene frame, and so every measurement, include them.
    scene->AddLateHook([this, &renderer] {
      engine::UiLayout::Run(scene->Root());
      renderer.BeginFrame(engine::Color{255, 255, 255, 255});
      engine::UiDraw::Draw(scene->Root(), renderer);
      renderer.EndFrame();
    });
    scene->Root().CreateChild("Server").AddComponent<lumora::Server>(
        http, lumora::Server::Urls{"http://main/backend/", "http://backup/backend/", "http://main/backend/",
                                   "http://backup/backend/"});
    lumora::Server::SetUserId("1");
    auto& page = lumora::ui::BuildTitledPage(scene->Root(), lumora::PageBase::ScreenType::Chat, "Чат", theme);
    chat = &lumora::messaging_ui::BuildChat(page.GetNode(), theme);
    page.GetNode().SetActive(true);
    scroll = page.GetNode().Find("Scroll")->GetComponent<engine::ScrollRect>();
    // Passes scroll movement on to the chat controller, so its own scrolling work is part of the
    // measured scroll frame.
    scroll->onValueChanged.Listen([c = chat](engine::Vec2) { c->OnScrolled(); });
    Frame();
    return true;
  }
  void Frame() {
    // Scene time moves by exactly one 60 fps step however long the frame really takes, so timing
    // noise does not change what is simulated.
    clock.Advance(1.0 / 60);
    scene->Frame();
  }
  void Open() {
    chat->RequestInfo("2");
    Frame();  // the reply is handled in the frame's network step
    Frame();
  }
  void More() {
    chat->More();
    Frame();
    Frame();
  }
  ~Bench() {
    // The scene goes first because its hook and the Server refer to http, which is declared after
    // it and would otherwise be destroyed before it.
    scene.reset();
    engine::SetUiTextMeasurer(nullptr);
  }
};

// Benchmark functions receive only their State, so main hands them the shared scene through this
// pointer, set before the run and cleared after it.
Bench* bench = nullptr;

void BM_ChatOpen(benchmark::State& state) {
  for (auto _ : state) bench->Open();
}
BENCHMARK(BM_ChatOpen)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Each iteration adds a page of 50 older messages, up to the whole conversation.
void BM_ChatOlderPage(benchmark::State& state) {
  bench->Open();
  for (auto _ : state) {
    if (bench->chat->addedMessages.size() >= static_cast<size_t>(kMessages)) {
      // Reopening the chat to start over is setup, so it is kept out of the measured time.
      state.PauseTiming();
      bench->Open();
      state.ResumeTiming();
    }
    bench->More();
  }
}
// Opening shows 50 of the 5,000 messages; the other 4,950 make 99 pages of 50, so the run ends
// with the whole conversation loaded.
BENCHMARK(BM_ChatOlderPage)->Unit(benchmark::kMicrosecond)->Iterations(99);

// A steady fast scroll (about 95 px a frame) through the 5,000 messages and back.
void BM_ChatScrollFrame(benchmark::State& state) {
  bench->Open();
  while (bench->chat->addedMessages.size() < static_cast<size_t>(kMessages)) bench->More();
  // The position runs from 0 to 1, so at 0.0002 a frame one crossing takes about 5,000 frames. The
  // step changes sign at either end, and the clamp keeps the overshoot in range.
  float step = -0.0002f;
  for (auto _ : state) {
    float y = bench->scroll->VerticalNormalizedPosition() + step;
    if (y <= 0 || y >= 1) step = -step;
    bench->scroll->SetVerticalNormalizedPosition(std::clamp(y, 0.0f, 1.0f));
    bench->Frame();
  }
}
BENCHMARK(BM_ChatScrollFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Prints the usual console table and also keeps each benchmark's time per iteration for the
// summary lines in main.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs) {
      if (r.error_occurred) continue;
      // The adjusted time is in the benchmark's own unit. All three are registered in
      // microseconds, so 1000 turns it into nanoseconds; another unit would need another factor.
      const double ns = r.GetAdjustedRealTime() * 1000.0;
      // Compares only the start of the name, because the library appends settings such as the
      // minimum time or the iteration count.
      if (r.benchmark_name().find("BM_ChatOpen") == 0) openNs = ns;
      if (r.benchmark_name().find("BM_ChatOlderPage") == 0) pageNs = ns;
      if (r.benchmark_name().find("BM_ChatScrollFrame") == 0) frameNs = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Zero means the benchmark did not run, for instance because of a filter, and main then leaves
  // out its line.
  double openNs = 0, pageNs = 0, frameNs = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Bench b;
  std::string error;
  if (!b.Init(error)) {
    std::fprintf(stderr, "no headless window: %s\n", error.c_str());
    return 1;
  }
  bench = &b;
  Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Opening is two frames (send, then the reply), as is each older page.
  if (reporter.openNs > 0)
    std::printf("chat_open_frame_pct %.2f <=10\n", 100.0 * reporter.openNs / 2 / 16.7e6);
  // A frame at 60 fps is 16.7e6 ns. A page taking 3.34e6 ns spreads over two frames of 1.67e6
  // each, which prints as 10.00.
  if (reporter.pageNs > 0)
    std::printf("chat_older_page_frame_pct %.2f\n", 100.0 * reporter.pageNs / 2 / 16.7e6);
  // Not halved, because a scroll iteration runs a single frame.
  if (reporter.frameNs > 0)
    std::printf("chat_scroll_frame_pct %.2f <=10\n", 100.0 * reporter.frameNs / 16.7e6);
  std::printf("chat_lines_shown %zu\n", b.chat->addedMessages.size());
  bench = nullptr;
  benchmark::Shutdown();
  return 0;
}
