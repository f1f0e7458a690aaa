#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/core/clock.h"
#include "engine/core/scene.h"
#include "engine/ui/widgets.h"
#include "tests/engine/render/render_test_util.h"

namespace uitest {

// A scene on a manual clock with an event system and a layout pass each frame; text measured
// at a fixed 10 px a character (per 10 px of font size).
class UiFixture : public ::testing::Test {
 protected:
  UiFixture() : scene(clock), events(scene) {
    engine::SetUiTextMeasurer(&measurer);
    engine::SetUiCanvasSize({720, 1280});
    scene.AddLateHook([this] { engine::UiLayout::Run(scene.Root()); });
  }
  ~UiFixture() override {
    scene.Clear();
    engine::SetUiTextMeasurer(nullptr);
  }

  void Frames(int n = 1, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(dt);
      scene.Frame();
    }
  }

  // A node at (x, y, w, h) on the canvas, under parent (the root by default).
  engine::Node& Box(const std::string& name, engine::Rect r, engine::Node* parent = nullptr) {
    engine::Node& n = (parent ? *parent : scene.Root()).CreateChild(name);
    const engine::Rect p = parent ? engine::WorldRect(*parent) : engine::Rect{0, 0, 720, 1280};
    auto& rt = n.Rect();
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.pivot = {0, 0};
    rt.anchoredPosition = {r.x - p.x, r.y - p.y};
    rt.sizeDelta = {r.w, r.h};
    return n;
  }
  engine::Button& ButtonAt(const std::string& name, engine::Rect r, engine::Node* parent = nullptr) {
    engine::Node& n = Box(name, r, parent);
    n.AddComponent<engine::Image>(engine::Color{200, 200, 200, 255});
    return n.AddComponent<engine::Button>();
  }

  engine::ManualClock clock;
  engine::Scene scene;
  engine::EventSystem events;
  rendertest::FixedMeasurer measurer;
};

}  // namespace uitest
