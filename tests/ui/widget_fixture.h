#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/storage.h"
#include "engine/core/clock.h"
#include "engine/core/scene.h"
#include "engine/platform/credentials.h"
#include "engine/platform/preferences.h"
#include "engine/ui/widgets.h"
#include "tests/engine/render/render_test_util.h"
#include "ui/small_widgets.h"

namespace lumora::test {

// Widgets on a manual clock: an event system, a layout pass each frame, text measured at a
// fixed width, and sound sources that count what they play.
class WidgetFixture : public ::testing::Test {
 protected:
  WidgetFixture() : scene(clock), events(scene) {
    engine::SetUiTextMeasurer(&measurer);
    engine::SetUiCanvasSize({720, 1280});
    scene.Root().Rect() = engine::RectTransform::Fill();  // the root stands for the canvas
    scene.AddLateHook([this] { engine::UiLayout::Run(scene.Root()); });
    prefs = engine::MakeMemoryPreferences();
    credentials = engine::MakeMemoryCredentialStore();
    Storage::Install(prefs.get(), credentials.get(), &clock);
    auto& sounds = scene.Root().CreateChild("Sounds");
    for (const char* name : {"tap", "tick"})
      sources.push_back(&sounds.CreateChild(name).AddComponent<SoundSource>());
    sounds.AddComponent<SoundsController>();
  }
  ~WidgetFixture() override {
    scene.Clear();
    engine::SetUiTextMeasurer(nullptr);
    Storage::Uninstall();
  }

  void Frames(int n = 1, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(dt);
      scene.Frame();
    }
  }
  int Ticks() const { return sources[1]->PlayCount(); }
  int Taps() const { return sources[0]->PlayCount(); }

  engine::ManualClock clock;
  engine::Scene scene;
  engine::EventSystem events;
  rendertest::FixedMeasurer measurer;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<engine::CredentialStore> credentials;
  std::vector<SoundSource*> sources;
};

}  // namespace lumora::test
