/*
 * Checks the rules a toggle group applies to its members, and a slider's rounding, clamping and
 * pointer handling. The toggle tests share a group of three tabs with the first one on, and a log
 * where "0-" means tab 0 went off and "2+" that tab 2 went on. The order of the log matters as
 * much as its content. The slider test builds its own scene and event system.
 */
#include <gtest/gtest.h>

#include "tests/engine/ui/ui_fixture.h"

namespace {

class ToggleGroupTest : public uitest::UiFixture {
 protected:
  ToggleGroupTest() {
    auto& holder = Box("Tabs", {0, 0, 720, 100});
    group = &holder.AddComponent<engine::ToggleGroup>();
    for (int i = 0; i < 3; ++i) {
      auto& n = Box("Tab" + std::to_string(i), {i * 240.0f, 0, 240, 100}, &holder);
      n.AddComponent<engine::Image>();
      auto& t = n.AddComponent<engine::Toggle>();
      auto& mark = n.CreateChild("Mark");
      t.SetCheckmark(&mark);
      // The state is set before the toggle joins the group and before the listener is added, so
      // the log starts out empty.
      t.SetIsOnWithoutNotify(i == 0);
      t.SetGroup(group);
      t.onValueChanged.Listen([this, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
      toggles.push_back(&t);
    }
    Frames(1);
  }
  engine::ToggleGroup* group = nullptr;
  std::vector<engine::Toggle*> toggles;
  std::vector<std::string> log;
};

TEST_F(ToggleGroupTest, TappingAnotherSwitchesTheOneThatWasOn) {
  ASSERT_TRUE(events.Tap(toggles[2]->GetNode()));
  EXPECT_FALSE(toggles[0]->IsOn());
  EXPECT_TRUE(toggles[2]->IsOn());
  // The old toggle reports off before the new one reports on.
  EXPECT_EQ(log, (std::vector<std::string>{"0-", "2+"}));
  EXPECT_FALSE(scene.Find("Tabs/Tab0/Mark")->ActiveSelf());
  EXPECT_TRUE(scene.Find("Tabs/Tab2/Mark")->ActiveSelf());
  EXPECT_EQ(group->ActiveToggles(), std::vector<engine::Toggle*>{toggles[2]});
}

TEST_F(ToggleGroupTest, LastOneOnStaysOnUnlessSwitchOffIsAllowed) {
  ASSERT_TRUE(events.Tap(toggles[0]->GetNode()));
  EXPECT_TRUE(toggles[0]->IsOn());
  EXPECT_TRUE(log.empty());
  // Code is refused just like a tap while switching off is not allowed, and neither attempt is
  // logged.
  toggles[0]->SetIsOn(false);
  EXPECT_TRUE(toggles[0]->IsOn());

  group->SetAllowSwitchOff(true);
  ASSERT_TRUE(events.Tap(toggles[0]->GetNode()));
  EXPECT_FALSE(group->AnyTogglesOn());
  EXPECT_EQ(log, std::vector<std::string>{"0-"});
}

TEST_F(ToggleGroupTest, SetAllOffAndEnsureValidState) {
  // This call overrides the rule that one stays on; EnsureValidState then restores it by turning
  // on the first toggle.
  group->SetAllTogglesOff();
  EXPECT_FALSE(group->AnyTogglesOn());
  group->EnsureValidState();
  EXPECT_EQ(group->FirstActiveToggle(), toggles[0]);
}

TEST_F(ToggleGroupTest, DestroyingGroupOrToggleLeavesNoDanglingLinks) {
  // toggles[1] must not be used after this, as the list still holds its pointer.
  toggles[1]->GetNode().Destroy();
  Frames(1);
  EXPECT_EQ(group->Toggles().size(), 2u);
  group->Destroy();
  Frames(1);
  EXPECT_EQ(toggles[0]->Group(), nullptr);
  ASSERT_TRUE(events.Tap(toggles[2]->GetNode()));
  EXPECT_TRUE(toggles[0]->IsOn());  // no group any more: both may be on
  EXPECT_TRUE(toggles[2]->IsOn());
}

TEST(Slider, ValueClampsRoundsAndFollowsThePointer) {
  engine::ManualClock clock;
  engine::Scene scene(clock);
  engine::EventSystem events(scene);
  auto& n = scene.Root().CreateChild("Slider");
  n.Rect().anchorMin = n.Rect().anchorMax = {0, 0};
  n.Rect().pivot = {0, 0};
  n.Rect().sizeDelta = {200, 40};
  n.AddComponent<engine::Image>();
  auto& fill = n.CreateChild("Fill");
  auto& s = n.AddComponent<engine::Slider>();
  s.SetFillRect(&fill);
  std::vector<float> seen;
  s.onValueChanged.Listen([&](float v) { seen.push_back(v); });
  s.SetMaxValue(10);
  s.SetValue(42);
  EXPECT_EQ(s.Value(), 10);
  s.SetWholeNumbers(true);
  s.SetValue(3.4f);
  EXPECT_EQ(s.Value(), 3);
  EXPECT_FLOAT_EQ(fill.Rect().anchorMax.x, 0.3f);
  // x 150 of 200 is 0.75, so 7.5 becomes 8. The moves to 30 and 20 give 1.5, rounded to 2, and 1.
  events.Process(engine::InputEvent::Down({150, 20}));
  EXPECT_EQ(s.Value(), 8);  // 0.75 of 10, rounded
  events.Process(engine::InputEvent::Move({30, 20}, true));
  events.Process(engine::InputEvent::Move({20, 20}, true));
  events.Process(engine::InputEvent::Up({20, 20}));
  EXPECT_EQ(s.Value(), 1);
  EXPECT_EQ(seen, (std::vector<float>{10, 3, 8, 2, 1}));
  s.SetValueWithoutNotify(5);
  EXPECT_EQ(seen.size(), 5u);
  // The list of seen values is declared after the scene and dies first, so the slider and its
  // listener are removed while it still exists.
  scene.Clear();
}

}  // namespace
