/*
 * Gives UI driver tests a complete small application without a window: a scene, an event system, a
 * null renderer, a driver and a temporary directory. SetUp hooks layout and drawing into the
 * scene's frame, builds the screen and runs one frame, so a test starts with everything laid out.
 * Run then alternates scene frames with script polls, moving two manual clocks between rounds.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/driver/script.h"
#include "engine/driver/ui_driver.h"
#include "engine/render/canvas.h"
#include "engine/render/renderer.h"
#include "engine/ui/widgets.h"

namespace engine::drivertest {

// A fresh directory under the system temp dir, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    // The process id keeps parallel test processes apart, and the counter keeps directories apart
    // within one process.
    path_ = std::filesystem::temp_directory_path() /
            ("lumora-driver-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error, which must not
    // escape a destructor.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline RectTransform At(float x, float y, float w, float h) {
  RectTransform r;
  // With both anchors and the pivot on the same corner, the rect does not stretch with its parent:
  // sizeDelta is the plain size and anchoredPosition the plain offset.
  r.anchorMin = r.anchorMax = r.pivot = {0, 0};
  r.anchoredPosition = {x, y};
  r.sizeDelta = {w, h};
  return r;
}

// A small screen driven the way the app's loop drives it: the scene's frame (with layout and
// drawing in a late hook), then the script runner. Scene time and real time are separate
// manual clocks, so a time-scaled run is a different step for each.
class DriverFixture : public ::testing::Test {
 protected:
  DriverFixture() { SetUiCanvasSize(kReferenceCanvas); }

  void SetUp() override {
    // Registered before Build and the first Frame, so that frame already lays out and draws the
    // new nodes. Layout comes before drawing because drawing needs the computed rects. The
    // renderer pointer is read through this on each run.
    scene.AddLateHook([this] {
      UiLayout::Run(scene.Root());
      renderer->BeginFrame({0, 0, 0, 255});
      UiDraw::Draw(scene.Root(), *renderer);
      renderer->EndFrame();
    });
    Build();
    scene.Frame();
  }

  // Dereferences the result of Find unchecked, so a fixture that overrides Build must still create
  // a node named Main to use this.
  Node& Main() { return *scene.Find("Main"); }

  Label& AddLabel(Node& parent, std::string name, std::string text, RectTransform rect) {
    auto& n = parent.CreateChild(std::move(name));
    n.Rect() = rect;
    return n.AddComponent<Label>(std::move(text), 28, Color{0, 0, 0, 255});
  }
  Button& AddButton(Node& parent, std::string name, std::string caption, RectTransform rect) {
    auto& n = parent.CreateChild(std::move(name));
    n.Rect() = rect;
    n.AddComponent<Image>(Color{20, 120, 200, 255});
    auto& b = n.AddComponent<Button>();
    AddLabel(n, "Label", std::move(caption), RectTransform::Fill());
    return b;
  }
  InputField& AddField(Node& parent, std::string name, RectTransform rect) {
    auto& n = parent.CreateChild(std::move(name));
    n.Rect() = rect;
    n.AddComponent<Image>(Color{255, 255, 255, 255});
    auto& f = n.AddComponent<InputField>();
    f.SetTextComponent(&AddLabel(n, "Text", "", RectTransform::Fill()));
    return f;
  }

  virtual void Build() {
    auto& main = scene.Root().CreateChild("Main");
    main.Rect() = RectTransform::Fill();
    main.AddComponent<Image>(Color{240, 240, 240, 255});
    AddLabel(main, "Title", "Главная", At(0, 0, 720, 80));
    auto& button = AddButton(main, "Button", "Войти", At(100, 100, 300, 100));
    auto& counter = AddLabel(main, "Counter", "0", At(100, 220, 300, 60));
    button.onClick.Listen([this, &counter] { counter.SetText(std::to_string(++clicks)); });
    AddLabel(main, "Hidden", "Скрыто", At(0, 300, 720, 60)).GetNode().SetActive(false);
    AddLabel(main, "Offscreen", "Далеко", At(2000, 300, 200, 60));
    AddField(main, "Name", At(100, 400, 500, 80));
    AddField(main, "Secret", At(100, 500, 500, 80)).SetContentType(InputField::ContentType::Password);
    AddButton(main, "Covered", "Под крышкой", At(100, 700, 300, 100));
    // Created after Covered and spanning 50 to 450 by 650 to 850, it encloses the button at 100 to
    // 400 by 700 to 800. A label with no text still takes the hit once it is a raycast target.
    AddLabel(main, "Overlay", "", At(50, 650, 400, 200)).SetRaycastTarget(true);
    AddButton(main, "Disabled", "Нельзя", At(100, 900, 300, 100)).SetInteractable(false);
    auto& box = main.CreateChild("Box");
    box.Rect() = At(500, 100, 100, 100);
    box.AddComponent<Image>(Color{200, 0, 0, 255});
  }

  // Runs the script until it ends or maxFrames pass; the runner's failure ("" when it passed).
  std::string Run(std::string_view text, int maxFrames = 100000) {
    ScriptRunner runner(driver, ParseScript(text));
    frames = 0;
    while (frames < maxFrames) {
      ++frames;
      scene.Frame();
      // Polling follows the frame, so the runner sees the layout and drawing of that same frame.
      // The clocks move only if the script goes on; at the default step, 100000 frames are about
      // 1667 seconds.
      if (!runner.Poll()) break;
      sceneClock.Advance(sceneStep);
      realClock.Advance(realStep);
    }
    EXPECT_TRUE(runner.Finished()) << "the script did not end in " << maxFrames << " frames";
    return runner.Failure();
  }

  // Declaration order matters from here to the driver: the scene is built from its clock, the
  // event system from the scene, and the driver from all of these plus the directory path.
  // Destruction runs in reverse, so the driver is gone before its directory is removed.
  ManualClock sceneClock;
  ManualClock realClock;
  double sceneStep = 1.0 / 60;
  double realStep = 1.0 / 60;
  Scene scene{sceneClock};
  EventSystem events{scene};
  std::unique_ptr<Renderer> ownedRenderer = std::make_unique<NullRenderer>(kReferenceCanvas);
  Renderer* renderer = ownedRenderer.get();
  TempDir dir;
  UiDriver driver{scene, events, renderer, realClock, UiDriverOptions{0.5, dir.Path().string()}};
  int clicks = 0;
  int frames = 0;
};

}  // namespace engine::drivertest
