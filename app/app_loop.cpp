/*
 * Brings up the platform services, builds the scene and turns the frame loop until an exit code is
 * set. Setup goes from the script through fonts, window, sounds and clocks to the scene, and
 * BuildScene receives them through one AppContext. Each turn moves window events into the queue
 * given to the event system, checks the stop signal, runs one scene frame, rebuilds the scene if
 * asked, polls the HAR file and the script, then sleeps. Once the loop runs, every way out goes
 * through quitCode. Teardown clears the scene while the window and fonts still exist.
 */
#include "app/app_loop.h"

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "app/scene.h"
#include "core/net_recorder.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/driver/script.h"
#include "engine/driver/ui_driver.h"
#include "engine/platform/http.h"
#include "engine/render/fonts.h"
#include "engine/render/input.h"
#include "engine/render/renderer.h"
#include "engine/render/sounds.h"
#include "engine/render/window.h"
#include "engine/ui/widgets.h"

namespace lumora {
namespace {

// A signal handler can do very little, so it just stores the signal number in this flag and the
// loop acts on it at its next turn.
volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void OnStopSignal(int sig) { gStopSignal = sig; }

constexpr engine::Color kClearColor{0, 0, 0, 255};

std::filesystem::path ExecutableDir() {
  // If the link cannot be read the path is empty, and FindAssetsDir goes straight to the source
  // tree's folder.
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

std::string FindAssetsDir(const AppConfig& config) {
  if (!config.assetsDir.empty()) return config.assetsDir;
  std::error_code ec;
  auto dir = ExecutableDir();
  // Tries the executable's folder and up to three above it: for /a/b/c/bin/lumora that is
  // /a/b/c/bin, /a/b/c, /a/b and /a. An `assets` folder counts only if it has a localization
  // directory, so an unrelated one is passed over.
  for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
    auto candidate = dir / "assets";
    if (std::filesystem::is_directory(candidate / "localization", ec)) return candidate.string();
    // The root is its own parent, so the walk ends here instead of testing the same folder again.
    if (dir == dir.parent_path()) break;
  }
  return LUMORA_SOURCE_ASSETS_DIR;
}

int RunApp(AppConfig& config, engine::HttpClient& http) {
  const std::string assetsDir = FindAssetsDir(config);
  engine::Logf("[LOG][APP] start: {}, assets {}, time scale {:g}{}",
               config.headless ? "headless" : "windowed", assetsDir, config.timeScale,
               config.script.empty() ? "" : ", script " + config.script);

  // A script with mistakes fails before anything starts.
  std::optional<engine::Script> script;
  if (!config.script.empty()) {
    script = engine::LoadScript(config.script);
    if (!script->ok()) {
      engine::Log("script: " + engine::ReportScriptErrors(*script));
      return 1;
    }
  }

  // SDL would turn SIGINT into a quit event only while it pumps; our own flag covers both.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  gStopSignal = 0;
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);

  engine::FontLibraryOptions fontOptions;
  fontOptions.searchDirs = {assetsDir + "/fonts"};
  engine::FontLibrary fonts(fontOptions);
  if (fonts.HasFonts())
    engine::SetUiTextMeasurer(&fonts);
  else
    engine::Log("[LOG][APP] no fonts found: texts are laid out but not drawn");
  engine::SetUiCanvasSize(engine::kReferenceCanvas);

  engine::WindowOptions windowOptions;
  windowOptions.headless = config.headless;
  windowOptions.title = "Lumora";
  windowOptions.width = config.windowWidth;
  windowOptions.height = config.windowHeight;
  windowOptions.fonts = &fonts;
  std::string windowError;
  auto window = engine::Window::Create(windowOptions, &windowError);
  std::unique_ptr<engine::NullRenderer> nullRenderer;
  if (!window) {
    if (!config.headless) {
      engine::Log("[LOG][APP] cannot open the window: " + windowError);
      engine::SetUiTextMeasurer(nullptr);
      return 1;
    }
    // Headless without any video driver: the logic still runs, screenshots fail.
    engine::Log("[LOG][APP] no video driver, drawing nowhere: " + windowError);
    nullRenderer = std::make_unique<engine::NullRenderer>(engine::kReferenceCanvas);
  }
  engine::Renderer& renderer = window ? static_cast<engine::Renderer&>(window->GetRenderer()) : *nullRenderer;

  engine::Sounds sounds(assetsDir + "/sounds");
  if (!config.headless) sounds.LoadAll();

  engine::RealClock clock(config.timeScale);
  engine::RealClock realClock;  // script time-outs: real seconds whatever the time scale
  engine::Scene scene(clock);
  engine::InputQueue uiInput;
  // Created first so that its input hook runs before the network one.
  engine::EventSystem events(scene, nullptr, &uiInput);
  scene.AddPreUpdateHook([&http] { http.Pump(); });
  // Layout comes before drawing, so the rectangles drawn match the tree as it stands at that
  // moment.
  scene.AddLateHook([&scene, &renderer] {
    engine::UiLayout::Run(scene.Root());
    renderer.BeginFrame(kClearColor);
    engine::UiDraw::Draw(scene.Root(), renderer);
    renderer.EndFrame();
  });

  std::vector<engine::ScopedConnection> connections;
  if (window) {
    engine::Window* w = window.get();
    connections.emplace_back(
        events.TextInputStarted.Connect([w](engine::Rect area) { w->StartTextInput(area); }));
    connections.emplace_back(events.TextInputStopped.Connect([w] { w->StopTextInput(); }));
    events.getClipboard = [] {
      std::string text;
      // SDL hands over a string the caller must release with SDL_free, so the text is copied out
      // first.
      if (char* c = SDL_GetClipboardText()) {
        text = c;
        SDL_free(c);
      }
      return text;
    };
    events.setClipboard = [](const std::string& text) { SDL_SetClipboardText(text.c_str()); };
  }

  std::optional<int> quitCode;
  // Only a flag, because the request can come from scene code inside scene.Frame(). Clearing the
  // tree there would destroy nodes whose handlers are still running.
  bool restartRequested = false;
  AppContext ctx{scene,
                 renderer,
                 events,
                 http,
                 config,
                 clock,
                 window.get(),
                 &fonts,
                 &sounds,
                 assetsDir,
                 [&quitCode](int code) {
                   // The first code wins: if the window closes with 0 and a signal arrives in the
                   // same turn, the result stays 0.
                   if (!quitCode) quitCode = code;
                 },
                 [&restartRequested] { restartRequested = true; }};
  BuildScene(ctx);

  // The runner works on the driver. Locals are destroyed in reverse order, so the runner goes
  // first.
  std::unique_ptr<engine::UiDriver> driver;
  std::unique_ptr<engine::ScriptRunner> runner;
  if (script) {
    engine::UiDriverOptions driverOptions;
    driverOptions.defaultTimeout = config.scriptTimeout;
    driverOptions.screenshotDir = config.screenshotDir;
    driver = std::make_unique<engine::UiDriver>(scene, events, &renderer, realClock, driverOptions);
    runner = std::make_unique<engine::ScriptRunner>(*driver, std::move(*script));
  }

  using namespace std::chrono;
  // The length of one frame: a maxFps of 50 gives 20 ms. It must be above zero.
  const auto framePeriod = duration_cast<steady_clock::duration>(duration<double>(1.0 / config.maxFps));
  engine::InputQueue platformInput;
  auto nextFrame = steady_clock::now();
  while (!quitCode) {
    if (window) {
      window->PumpEvents(platformInput);
      for (auto& e : platformInput.Drain()) {
        if (e.type == engine::InputType::Quit) {
          engine::Log("[LOG][APP] the window was closed");
          ctx.quit(0);
        } else {
          uiInput.Push(std::move(e));
        }
      }
    }
    if (gStopSignal) {
      engine::Logf("[LOG][APP] stopped by signal {}", static_cast<int>(gStopSignal));
      // The shell's convention for a process ended by a signal: SIGINT (2) gives 130, SIGTERM (15)
      // gives 143.
      ctx.quit(128 + gStopSignal);
    }
    if (quitCode) break;

    scene.Frame();
    if (restartRequested) {
      // Cleared before the rebuild, so a restart asked for while BuildScene runs is kept for the
      // next turn.
      restartRequested = false;
      engine::Log("[LOG][APP] restarting the scene");
      // The event system outlives the nodes, so it lets go of the focused one while that node
      // still exists.
      events.ClearFocus();
      scene.Clear();
      BuildScene(ctx);
    }
    if (auto* har = HarFile::Current()) har->Poll();
    if (runner && !runner->Poll()) {
      // The script's verdict wins over whatever the scene asked for in the same frame.
      quitCode = runner->ExitCode();
      break;
    }

    // Deadlines follow a fixed schedule, so small delays do not add up. With 20 ms frames, being
    // 10 ms late is made up by skipping the sleep, while being 50 ms late moves the schedule to
    // now.
    nextFrame += framePeriod;
    const auto now = steady_clock::now();
    if (nextFrame < now - framePeriod) nextFrame = now;  // after a long frame, do not race to catch up
    std::this_thread::sleep_until(nextFrame);
  }
  // A script cut short by a closed window or a signal is aborted, and its exit code replaces the
  // one already set.
  if (runner && !runner->Finished()) {
    runner->Abort("the app quit before the script ended");
    quitCode = runner->ExitCode();
  }
  // Disconnects the lambdas that hold the raw window pointer, then destroys the nodes while the
  // renderer, sounds and fonts they were built with still exist.
  connections.clear();
  scene.Clear();
  engine::SetUiTextMeasurer(nullptr);
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  // Always set here: the loop ends only after quitCode has a value.
  return *quitCode;
}

}  // namespace lumora
