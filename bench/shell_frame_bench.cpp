// One frame of the shell with every page and popup built and the home page shown: update,
// layout and render in the headless renderer, as a share of a 60 fps frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/scene.h"
#include "core/config.h"
#include "core/storage.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/credentials.h"
#include "engine/platform/http.h"
#include "engine/platform/preferences.h"
#include "engine/render/fonts.h"
#include "engine/render/window.h"
#include "engine/ui/widgets.h"
#include "ui/page_base.h"
#include "ui/ui_controller.h"

namespace {

// The shell is measured without a back end: requests never complete.
class SilentHttp : public engine::HttpClient {
 public:
  // Hands out a fresh id and drops the callback, so whatever waits for a reply keeps waiting and
  // no reply handling enters the measured frames.
  engine::HttpRequestId Send(engine::HttpRequest, std::function<void(engine::HttpResponse)>) override {
    return ++n_;
  }
  void Cancel(engine::HttpRequestId) override {}
  void Pump() override {}
  size_t InFlight() const override { return 0; }

 private:
  engine::HttpRequestId n_ = 0;
};

void BM_ShellFrame(benchmark::State& state) {
  engine::SetLogToStderr(false);
  // Set before the window is created, because SDL picks its driver when it starts. The 0 respects
  // a value already in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string assets = std::string(LUMORA_SOURCE_DIR) + "/assets";

  engine::FontLibraryOptions fontOptions;
  fontOptions.searchDirs = {assets + "/fonts"};
  engine::FontLibrary fonts(fontOptions);
  // The measurer and canvas size are global and must be set before the scene is built and laid
  // out.
  engine::SetUiTextMeasurer(&fonts);
  engine::SetUiCanvasSize(engine::kReferenceCanvas);
  engine::WindowOptions windowOptions;
  windowOptions.headless = true;
  windowOptions.vsync = false;
  windowOptions.fonts = &fonts;
  std::string error;
  auto window = engine::Window::Create(windowOptions, &error);
  if (!window) {
    state.SkipWithError(("no headless window: " + error).c_str());
    return;
  }
  engine::Renderer& renderer = window->GetRenderer();

  engine::ManualClock clock;
  auto prefs = engine::MakeMemoryPreferences();
  auto creds = engine::MakeMemoryCredentialStore();
  lumora::Storage::Install(prefs.get(), creds.get(), &clock);
  engine::Scene scene(clock);
  engine::EventSystem events(scene);
  SilentHttp http;
  // Layout and drawing hang on the scene's frame, so the single Frame call in the timed loop
  // covers update, layout and render together. The hook refers to locals of this function, so no
  // frame may run after it returns.
  scene.AddLateHook([&] {
    engine::UiLayout::Run(scene.Root());
    renderer.BeginFrame(engine::Color{255, 255, 255, 255});
    engine::UiDraw::Draw(scene.Root(), renderer);
    renderer.EndFrame();
  });
  lumora::AppConfig config;
  // Filled by position, so the values must follow the order of AppContext's fields.
  lumora::AppContext ctx{scene,        renderer, events,  http,   config,     clock,
                         window.get(), &fonts,   nullptr, assets, [](int) {}, [] {}};
  lumora::BuildScene(ctx);
  // The clock stands still here: the new objects get their first frames without any time passing.
  for (int i = 0; i < 5; ++i) scene.Frame();
  if (lumora::UIController::instance) lumora::UIController::instance->ShowFirstPage(false);
  // Let the page's show animation and the deferred hides settle.
  for (int i = 0; i < 120; ++i) {
    clock.Advance(1.0 / 60);
    scene.Frame();
  }

  for (auto _ : state) {
    clock.Advance(1.0 / 60);
    scene.Frame();
  }
  // The scene is emptied while storage and the text measurer are still installed; the locals
  // themselves are destroyed only after these calls.
  scene.Clear();
  lumora::Storage::Uninstall();
  engine::SetUiTextMeasurer(nullptr);
}
// The collector below relies on microseconds; a change of unit here needs a change of its factor
// too.
BENCHMARK(BM_ShellFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

class Collector : public benchmark::ConsoleReporter {
 public:
  // Turns the adjusted time from microseconds into nanoseconds. A run that ended in an error
  // leaves 0, and main then prints nothing.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs)
      if (r.benchmark_name().find("BM_ShellFrame") == 0 && !r.error_occurred)
        frameNs = r.GetAdjustedRealTime() * 1000.0;
    ConsoleReporter::ReportRuns(runs);
  }
  double frameNs = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A frame of 850 us is 850,000 ns, which prints as 5.09.
  if (reporter.frameNs > 0)
    std::printf("shell_frame_share_pct %.2f <=10\n", 100.0 * reporter.frameNs / 16.7e6);
  benchmark::Shutdown();
  return 0;
}
