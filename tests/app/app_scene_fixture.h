/*
 * SetUp installs in-memory storage, creates the scene and its event system, gathers references to
 * them in an AppContext and has BuildScene fill the scene from it. Frames then moves time and
 * scene together, a sixtieth of a second per frame. Rebuild empties and refills the same scene
 * from the same context, so the clock, stored values and sent requests carry over.
 */
#pragma once
// The app's real scene, built by the same function main uses, over a fake transport and a
// manual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/scene.h"
#include "core/config.h"
#include "core/scene_links.h"
#include "core/storage.h"
#include "engine/core/clock.h"
#include "engine/core/scene.h"
#include "engine/platform/credentials.h"
#include "engine/platform/preferences.h"
#include "engine/ui/event_system.h"
#include "tests/core/fake_http.h"
#include "tests/support/headless_display.h"

namespace lumora::test {

class AppSceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.Open(assets)) << display.error;
    prefs = engine::MakeMemoryPreferences();
    creds = engine::MakeMemoryCredentialStore();
    // Storage is handed raw pointers; the fixture keeps ownership and must hold both stores until
    // Uninstall.
    Storage::Install(prefs.get(), creds.get(), &clock);
    scene = std::make_unique<engine::Scene>(clock);
    events = std::make_unique<engine::EventSystem>(*scene);
    events->setClipboard = [this](const std::string& text) { clipboard = text; };
    ctx = std::make_unique<AppContext>(AppContext{*scene, display.window->GetRenderer(), *events, http,
                                                  config, clock, display.window.get(), display.fonts.get(),
                                                  nullptr, assets, [](int) {}, [] {}});
    BuildScene(*ctx);
    Frames(3);
  }
  void TearDown() override {
    // The scene is null if SetUp stopped at the display assertion, because gtest still runs
    // TearDown after that.
    if (scene) scene->Clear();
    // The event system was built on *scene, so it is destroyed before it.
    events.reset();
    scene.reset();
    Storage::Uninstall();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(1.0 / 60);
      scene->Frame();
    }
  }
  void Rebuild() {
    scene->Clear();
    BuildScene(*ctx);
    Frames(3);
  }
  SceneLinks& Links() {
    auto* links = SceneLinks::Of(scene->Root());
    EXPECT_NE(links, nullptr);
    return *links;
  }

  const std::string assets = std::string(LUMORA_SOURCE_DIR) + "/assets";
  engine::ManualClock clock;
  HeadlessDisplay display;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<engine::CredentialStore> creds;
  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::EventSystem> events;
  FakeHttp http;  // answers only what a test answers
  AppConfig config;
  std::unique_ptr<AppContext> ctx;
  std::string clipboard;
};

}  // namespace lumora::test
