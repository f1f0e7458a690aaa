// The winners page with 5,000 winners: building it from the reply and one frame of scrolling
// (update, layout, render headless), as shares of a 60 fps frame; and where pictures load.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/http.h"
#include "engine/render/fonts.h"
#include "engine/render/window.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "media/media_builders.h"
#include "media/media_hub.h"
#include "plays/winners_builders.h"
#include "plays/winners_page.h"
#include "ui/builders.h"

namespace {

// The count also sets the range of indexes that main later reads back from picture URLs, 0 to
// 4999.
constexpr int kWinners = 5000;

// Picture downloads never complete; the URLs asked for are kept.
class CountingHttp : public engine::HttpClient {
 public:
  // Drops the callback, so no reply ever arrives and no picture decoding enters the timings. The
  // set folds repeated requests for one URL into one entry. Ids start at 1.
  engine::HttpRequestId Send(engine::HttpRequest r, std::function<void(engine::HttpResponse)>) override {
    urls.insert(r.url);
    ++sent;
    return ++n_;
  }
  void Cancel(engine::HttpRequestId) override {}
  void Pump() override {}
  size_t InFlight() const override { return 0; }
  std::set<std::string> urls;
  size_t sent = 0;

 private:
  engine::HttpRequestId n_ = 0;
};

// The index k goes into the avatar's file name; main reads it back from the URL to tell which
// winner a picture request belongs to.
lumora::Json Reply() {
  lumora::Json list = lumora::Json::array();
  for (int k = 0; k < kWinners; ++k)
    list.push_back(
        lumora::Json{{"user_fio", fmt::format("Победитель {}", k)},
                     {"city", "Москва"},
                     {"play_date", "1709596800"},
                     {"prize_title", "Путёвка на море"},
                     {"user_id", std::to_string(k)},
                     {"photo", fmt::format("http://media/avatar{}.png", k)},
                     {"links", lumora::Json::array({lumora::Json{{"site", "VK"}, {"url", "https://vk"}}})}});
  return lumora::Json{{"winners", list}};
}

// State shared by both benchmarks, built once by Init. The fonts are declared before the window,
// so the window, which was given a pointer to them, is destroyed first.
struct Bench {
  engine::ManualClock clock;
  std::unique_ptr<engine::FontLibrary> fonts;
  std::unique_ptr<engine::Window> window;
  std::unique_ptr<engine::Scene> scene;
  CountingHttp http;
  lumora::GetWinners* winners = nullptr;
  lumora::WinnersScrollRect* scroll = nullptr;
  lumora::Json reply = Reply();
  std::set<int> seen;  // winner indexes whose line was on screen at the end of a frame

  bool Init(std::string& error) {
    engine::SetLogToStderr(false);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::FontLibraryOptions fontOptions;
    fontOptions.searchDirs = {std::string(LUMORA_SOURCE_DIR) + "/assets/fonts"};
    fonts = std::make_unique<engine::FontLibrary>(fontOptions);
    engine::SetUiTextMeasurer(fonts.get());
    engine::SetUiCanvasSize(engine::kReferenceCanvas);
    engine::WindowOptions options;
    options.headless = true;
    options.vsync = false;
    options.fonts = fonts.get();
    window = engine::Window::Create(options, &error);
    if (!window) return false;
    engine::Renderer& renderer = window->GetRenderer();
    auto& hub = lumora::MediaHub::Get();
    hub.renderer = &renderer;
    hub.http = &http;
    static const lumora::ui::Theme theme;
    lumora::InstallMediaTemplates(hub, theme);
    scene = std::make_unique<engine::Scene>(clock);
    scene->Root().Rect() = engine::RectTransform::Fill();
    // Layout has to run before drawing, which needs the rectangles it computes. As a scene hook,
    // both count towards each timed frame.
    scene->AddLateHook([this, &renderer] {
      engine::UiLayout::Run(scene->Root());
      renderer.BeginFrame(engine::Color{255, 255, 255, 255});
      engine::UiDraw::Draw(scene->Root(), renderer);
      renderer.EndFrame();
    });
    auto& page = lumora::ui::BuildTitledPage(scene->Root(), lumora::PageBase::ScreenType::Winners,
                                             "Победители", theme);
    auto parts = lumora::BuildWinnersPage(page.GetNode(), theme);
    page.GetNode().SetActive(true);
    winners = parts.request;
    scroll = parts.scroll->GetComponent<lumora::WinnersScrollRect>();
    // Frame dereferences winners and scroll, so both must be set by now.
    Frame();
    return true;
  }
  void Frame() {
    clock.Advance(1.0 / 60);
    scene->Frame();
    const engine::Rect view = engine::WorldRect(scroll->GetNode());
    for (auto* line : winners->addeditems) {
      const engine::Rect r = engine::WorldRect(line->GetNode());
      // A line that only touches the view's edge does not count: with a view from 100 to 700, a
      // line starting at 700 is left out and one at 699 is seen. The set is not cleared between
      // benchmarks.
      if (r.y < view.y + view.h && r.y + r.h > view.y) seen.insert(winners->winersIndexes.at(line));
    }
  }
  ~Bench() {
    // The scene goes first, while the window and http still exist; left to the members' own order,
    // http would be destroyed before it. The globals are reset because they point into this
    // object.
    scene.reset();
    lumora::ImageLoader::ClearCache();
    lumora::MediaHub::Get() = lumora::MediaHub{};
    engine::SetUiTextMeasurer(nullptr);
  }
};

// Benchmark functions receive only the State, so main passes them the prepared object through this
// pointer before running them.
Bench* bench = nullptr;

void BM_WinnersBuild(benchmark::State& state) {
  for (auto _ : state) {
    bench->winners->Respond(bench->reply);
    bench->Frame();
  }
}
BENCHMARK(BM_WinnersBuild)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// A steady scroll down the page and back, 40 px a frame; at the page's end a pull moves on.
void BM_WinnersScrollFrame(benchmark::State& state) {
  // Filling the list happens before the loop, so it is not timed.
  bench->winners->Respond(bench->reply);
  bench->Frame();
  float step = -0.004f;
  for (auto _ : state) {
    float y = bench->scroll->VerticalNormalizedPosition() + step;
    // Turns round at either end. From 0.002 the sum is -0.002: the step becomes +0.004 and the
    // position is clamped to 0.
    if (y <= 0 || y >= 1) step = -step;
    bench->scroll->SetVerticalNormalizedPosition(std::clamp(y, 0.0f, 1.0f));
    bench->Frame();
  }
}
BENCHMARK(BM_WinnersScrollFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs) {
      if (r.error_occurred) continue;
      // Run names carry suffixes such as the minimum time, hence the prefix match. The adjusted
      // time is in the benchmark's own unit, microseconds here, so 250 becomes 250000 ns; changing
      // Unit means changing the factor.
      if (r.benchmark_name().find("BM_WinnersBuild") == 0) buildNs = r.GetAdjustedRealTime() * 1000.0;
      if (r.benchmark_name().find("BM_WinnersScrollFrame") == 0) frameNs = r.GetAdjustedRealTime() * 1000.0;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double buildNs = 0, frameNs = 0;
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
  // Pictures asked for by lines never on screen (the loaders of hidden lines stay off).
  size_t offscreen = 0;
  for (const auto& url : b.http.urls) {
    // The 6 skips the word avatar, and stoi stops at the dot: avatar42.png gives 42.
    const auto k = std::stoi(url.substr(url.find("avatar") + 6));
    if (!b.seen.contains(k)) ++offscreen;
  }
  // 16.7e6 ns is one frame at 60 fps, so 1.67e6 ns prints as 10.00. The time stays 0 when the
  // benchmark was filtered out or failed, and the line is then omitted.
  if (reporter.frameNs > 0) std::printf("winners_frame_pct %.2f <=10\n", 100.0 * reporter.frameNs / 16.7e6);
  if (reporter.buildNs > 0) std::printf("winners_build_frame_pct %.2f\n", 100.0 * reporter.buildNs / 16.7e6);
  std::printf("winners_lines_max %zu <=50\n", b.winners->winersIndexes.size());
  std::printf("winners_offscreen_picture_loads %zu <=0\n", offscreen);
  std::printf("winners_pictures_asked %zu\n", b.http.urls.size());
  bench = nullptr;
  benchmark::Shutdown();
  return 0;
}
