// The home page with a large catalogue: 1,000 plays in 30 categories with 30 adverts.
// home_reply_ratio: reply processing and catalogue build, as a multiple of the bare JSON parse of
// the same bytes. home_scroll_frame_pct: one frame (update, layout, render) while the list
// scrolls, as a share of a 60 fps frame. Pictures are not fetched (no transport).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/protocol/json.h"
#include "core/storage.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/credentials.h"
#include "engine/platform/preferences.h"
#include "engine/render/fonts.h"
#include "engine/render/window.h"
#include "engine/ui/widgets.h"
#include "plays/home_builders.h"
#include "plays/home_page_request.h"
#include "plays/plays_data.h"
#include "ui/builders.h"
#include "ui/page_base.h"

namespace {

using lumora::Json;

// Every field but the lists is a string, numbers and flags included ("1", "0"). Values come from
// the index, so each call gives the same bytes.
std::string BigReply() {
  Json r = Json::object();
  Json ads = Json::array();
  for (int i = 0; i < 30; ++i)
    ads.push_back(Json{{"video", fmt::format("http://media/ad{}.jpg", i)},
                       {"link", "https://partners.example/" + std::to_string(i)},
                       {"description", "Скидки у партнёра номер " + std::to_string(i)}});
  r["play_videos"] = ads;
  r["bar_code"] = "000000000006";
  r["qr_code"] = "lumora:user:6";
  r["banners"] = Json::array();
  Json cats = Json::array();
  // Every fifth category is highlighted: c = 0, 5, ... 25 gives six, with ids 1, 6, ... 26.
  for (int c = 0; c < 30; ++c)
    cats.push_back(Json{{"id", std::to_string(c + 1)},
                        {"title", "Категория " + std::to_string(c + 1)},
                        {"highlight", c % 5 == 0 ? "1" : "0"}});
  r["play_categories"] = cats;
  Json plays = Json::array();
  // The remainders spread the plays. With 30 categories, ids 1 to 10 get 34 plays each and 11 to
  // 30 get 33. Every tenth play is finished, 100 in all, and the pictures repeat after 25
  // addresses.
  for (int i = 0; i < 1000; ++i)
    plays.push_back(Json{{"id", std::to_string(i + 1)},
                         {"title", "Розыгрыш приза номер " + std::to_string(i + 1)},
                         {"description", "Описание розыгрыша: участвуйте и выигрывайте ценные призы."},
                         {"images", Json::array({fmt::format("http://media/play{}.jpg", i % 25 + 1)})},
                         {"rules", "Победитель определяется случайно."},
                         {"category_id", std::to_string(i % 30 + 1)},
                         {"finished", i % 10 == 9 ? "1" : "0"},
                         {"winner", "0"},
                         {"partner_id", std::to_string(i % 7)},
                         {"finish_time", std::to_string(1'700'000'000 + i * 60)},
                         {"command_title", ""},
                         {"start_time", std::to_string(1'700'000'000 + (i % 50) * 3600)},
                         {"allow_register", "1"}});
  r["plays"] = plays;
  r["my_plays"] = Json::array();
  r["message_themes"] = Json::array({Json{{"target", "support"}, {"title", "Вопрос"}, {"id", "1"}}});
  r["stories_groups"] = Json::array({Json{{"group_id", "1"}, {"title", "Истории"}, {"image", ""}}});
  return lumora::Dump(r);
}

// Built on the first call and kept, so the parse and process benchmarks work on identical bytes.
// Callers fetch it before their timed loops, which keeps the building out of the figures.
const std::string& Reply() {
  static const std::string bytes = BigReply();
  return bytes;
}

// The home page on a titled page, in a headless window.
struct HomeRig {
  // The order matters: the drivers are chosen before SDL starts, and the text measurer, canvas
  // size and storage are in place before any page is built.
  HomeRig() {
    engine::SetLogToStderr(false);
    // The final 0 keeps a value already set in the environment, so a run can choose another
    // driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string assets = std::string(LUMORA_SOURCE_DIR) + "/assets";
    engine::FontLibraryOptions fontOptions;
    fontOptions.searchDirs = {assets + "/fonts"};
    fonts = std::make_unique<engine::FontLibrary>(fontOptions);
    engine::SetUiTextMeasurer(fonts.get());
    engine::SetUiCanvasSize(engine::kReferenceCanvas);
    engine::WindowOptions windowOptions;
    windowOptions.headless = true;
    windowOptions.vsync = false;
    windowOptions.fonts = fonts.get();
    // A failure leaves window null and the reason in error. The rig still works for benchmarks
    // that don't draw; one that draws must check window first.
    window = engine::Window::Create(windowOptions, &error);
    prefs = engine::MakeMemoryPreferences();
    creds = engine::MakeMemoryCredentialStore();
    lumora::Storage::Install(prefs.get(), creds.get(), &clock);
    scene = std::make_unique<engine::Scene>(clock);
    scene->Root().Rect() = engine::RectTransform::Fill();  // the canvas, as the app's hub makes it
    // Layout runs in every frame, drawing only when render is set, so catalogue building can be
    // measured without a renderer.
    scene->AddLateHook([this] {
      engine::UiLayout::Run(scene->Root());
      if (!render || !window) return;
      engine::Renderer& r = window->GetRenderer();
      r.BeginFrame(engine::Color{255, 255, 255, 255});
      engine::UiDraw::Draw(scene->Root(), r);
      r.EndFrame();
    });
    data = &scene->Root().CreateChild("Services").AddComponent<lumora::PlaysData>();
    page = &lumora::ui::BuildTitledPage(scene->Root(), lumora::PageBase::ScreenType::MeinMenu, "Розыгрыши",
                                        theme);
    page->GetNode().SetActive(true);
    // The page is given the lists inside the PlaysData component, which belongs to the scene, as
    // do the page and the request in parts. None of these pointers may be used after the scene is
    // reset.
    parts = lumora::BuildHomePage(page->GetNode(), data->allPlays, data->myPlays, data->categories, theme);
    Frame();
  }
  // The scene is destroyed by hand because members go only after this body has run, and by then
  // storage and the text measurer would already be gone.
  ~HomeRig() {
    scene.reset();
    lumora::Storage::Uninstall();
    engine::SetUiTextMeasurer(nullptr);
  }
  // Time moves by exactly one 60 fps step however long the frame really takes, so each run sees
  // the same sequence of times.
  void Frame() {
    clock.Advance(1.0 / 60);
    scene->Frame();
  }

  std::string error;
  // Members are destroyed in reverse order. Fonts stay above the window and the clock above the
  // scene because the later ones are given pointers or references to the earlier ones.
  std::unique_ptr<engine::FontLibrary> fonts;
  std::unique_ptr<engine::Window> window;
  engine::ManualClock clock;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<engine::CredentialStore> creds;
  std::unique_ptr<engine::Scene> scene;
  lumora::ui::Theme theme;
  lumora::PlaysData* data = nullptr;
  lumora::PageWithSubPages* page = nullptr;
  lumora::HomePageParts parts;
  bool render = false;
};

void BM_ParseReply(benchmark::State& state) {
  const std::string& bytes = Reply();
  for (auto _ : state) {
    // DoNotOptimize keeps the compiler from dropping a parse whose result nobody reads.
    auto parsed = lumora::ParseJson(bytes);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseReply)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ProcessReply(benchmark::State& state) {
  HomeRig rig;
  // Parsed once, outside the loop, so the timed part holds no JSON parsing.
  auto parsed = lumora::ParseJson(Reply());
  for (auto _ : state) {
    // From the second iteration on, each call replaces the catalogue left by the one before, so
    // the figure includes that work too.
    rig.parts.request->ProcessReply(*parsed);
    state.PauseTiming();
    rig.Frame();  // the previous catalogue goes at the end of a frame
    state.ResumeTiming();
  }
  // The number of lines after the last iteration, shown beside the time to confirm that a
  // catalogue was really built.
  state.counters["panels"] = static_cast<double>(rig.parts.request->addedPlayLines.size());
}
BENCHMARK(BM_ProcessReply)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ScrollFrame(benchmark::State& state) {
  HomeRig rig;
  if (!rig.window) {
    state.SkipWithError(("no headless window: " + rig.error).c_str());
    return;
  }
  rig.render = true;
  rig.parts.request->ProcessReply(*lumora::ParseJson(Reply()));
  // These frames lay out the new catalogue before its height is read below, and keep the first
  // drawing of it out of the measurement.
  for (int i = 0; i < 10; ++i) rig.Frame();
  engine::Node* content = rig.page->GetNode().Find("Scroll/Content");
  const float range = content->Rect().sizeDelta.y - 1280;
  double t = 0;
  for (auto _ : state) {
    // A steady drag up and down the whole list, 1,200 px a second.
    t += 1.0 / 60;
    // Each frame adds 20 px of travel, and fmod folds it into one round trip. With a range of
    // 3,000, a travel of 4,000 gives y = -4,000, which is past the end, so the position becomes
    // -6,000 + 4,000 = -2,000, on the way back.
    const float y = -static_cast<float>(std::fmod(t * 1200, 2.0 * range));
    // As a drag moves it: the scroll view sets the content's position, nothing is laid out again.
    content->Rect().anchoredPosition.y = y < -range ? -2 * range - y : y;
    rig.Frame();
  }
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

class Collector : public benchmark::ConsoleReporter {
 public:
  // Keeps each benchmark's time in nanoseconds, then lets the base class print its usual table.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs) {
      // A skipped benchmark leaves its time at 0, and main then prints no figure for it.
      if (r.error_occurred) continue;
      // The adjusted time comes in the unit the benchmark was registered with. Only milliseconds
      // and microseconds are handled: 4 ms becomes 4e6, 250 us becomes 250e3. Another unit needs
      // its own factor here.
      const double ns = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1e6 : 1e3);
      // Matched by prefix because the library adds suffixes such as the minimum time to the name.
      if (r.benchmark_name().find("BM_ParseReply") == 0) parseNs = ns;
      if (r.benchmark_name().find("BM_ProcessReply") == 0) processNs = ns;
      if (r.benchmark_name().find("BM_ScrollFrame") == 0) frameNs = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double parseNs = 0, processNs = 0, frameNs = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Both times are needed, so a filter that leaves out either benchmark also drops this line.
  if (reporter.parseNs > 0 && reporter.processNs > 0)
    std::printf("home_reply_ratio %.2f <=3\n", reporter.processNs / reporter.parseNs);
  // 16.7e6 is a 60 fps frame in nanoseconds, so a frame of 1.67 ms prints 10.00.
  if (reporter.frameNs > 0)
    std::printf("home_scroll_frame_pct %.2f <=10\n", 100.0 * reporter.frameNs / 16.7e6);
  benchmark::Shutdown();
  return 0;
}
