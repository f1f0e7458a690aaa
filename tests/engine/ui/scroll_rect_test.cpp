/*
 * Scrolls a list of buttons by drags, wheel, velocity and normalized position, and checks where
 * the content comes to rest. The content's y is 0 at the top and falls to -1400 at the end, the
 * view's 600 px less the content's 2000. Drag queues a press, its moves and a release, which are
 * played out as frames run, so each test runs enough frames before looking at the result. After
 * the release, inertia or the elastic pull goes on moving the content from frame to frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::Vec2;

// A 400x600 view at (0, 0) whose content holds 20 buttons of 100 px in a column (2000 px).
class ScrollFixture : public uitest::UiFixture {
 protected:
  ScrollFixture() {
    view = &Box("View", {0, 0, 400, 600});
    view->AddComponent<engine::Image>(engine::Color{240, 240, 240, 255});
    view->AddComponent<engine::RectMask>();
    scroll = &view->AddComponent<engine::ScrollRect>();
    content = &view->CreateChild("Content");
    auto& rt = content->Rect();
    // The anchors stretch the content across the view's width and hang it from the top edge. Its
    // height starts at 0 and comes from the fitter, which adds up the 20 items.
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 0};
    rt.pivot = {0.5f, 0};
    rt.sizeDelta = {0, 0};
    auto& col = content->AddComponent<engine::VerticalLayoutGroup>();
    col.SetChildForceExpandHeight(false);
    content->AddComponent<engine::ContentSizeFitter>().SetVerticalFit(
        engine::ContentSizeFitter::FitMode::PreferredSize);
    for (int i = 0; i < 20; ++i) {
      auto& item = content->CreateChild("Item" + std::to_string(i));
      item.AddComponent<engine::Image>();
      item.AddComponent<engine::LayoutElement>().SetPreferredHeight(100);
      auto& b = item.AddComponent<engine::Button>();
      b.onClick.Listen([this, i] { clicked.push_back(i); });
      b.onBeginDrag.Listen([this] { ++dragNotices; });
    }
    scroll->SetContent(content);
    scroll->SetHorizontal(false);
    // One frame of layout gives the content its height and the items their places before a test
    // taps or drags them.
    Frames(1);
  }
  float Y() const { return content->Rect().anchoredPosition.y; }

  engine::Node* view = nullptr;
  engine::Node* content = nullptr;
  engine::ScrollRect* scroll = nullptr;
  std::vector<int> clicked;
  int dragNotices = 0;
};

TEST_F(ScrollFixture, ContentGrowsWithItsChildren) {
  EXPECT_FLOAT_EQ(engine::WorldRect(*content).h, 2000);
  EXPECT_EQ(engine::WorldRect(*scene.Find("View/Content/Item3")).y, 300);
}

TEST_F(ScrollFixture, ShortPressIsAClickAndADragIsNot) {
  EXPECT_TRUE(events.Tap(*scene.Find("View/Content/Item2")));
  EXPECT_EQ(clicked, std::vector<int>{2});

  // Small wobble under the drag threshold still clicks.
  events.Process(engine::InputEvent::Down({100, 250}));
  // This move is under 6 px from the press, so it stays a click and the button gets no drag
  // notice.
  events.Process(engine::InputEvent::Move({103, 255}, true));
  events.Process(engine::InputEvent::Up({103, 255}));
  EXPECT_EQ(clicked, (std::vector<int>{2, 2}));
  EXPECT_EQ(dragNotices, 0);

  // A press that turns into a drag of the list moves it and clicks nothing.
  ASSERT_TRUE(events.Drag(*scene.Find("View/Content/Item2"), {0, -200}, 10));
  // Ten moves and the release need 11 frames; nothing may be left in the queue after 12.
  Frames(12);
  EXPECT_FALSE(events.SyntheticPending());
  EXPECT_EQ(clicked, (std::vector<int>{2, 2}));
  EXPECT_EQ(dragNotices, 1);
  EXPECT_LT(Y(), -150);
  EXPECT_FALSE(scroll->IsDragging());
}

TEST_F(ScrollFixture, InertiaGlidesSlowerAndSlowerThenStops) {
  ASSERT_TRUE(events.Drag(*scene.Find("View/Content/Item1"), {0, -300}, 6));
  Frames(7);  // the moves and the release
  ASSERT_LT(scroll->Velocity().y, -1000);
  float prevY = Y(), prevStep = 1e9f;
  int frames = 0;
  // Velocity has to reach exactly zero for the loop to end, and the cap of 2000 frames turns an
  // endless glide into a failure. Y falls as the list glides, so each step is positive or zero.
  while (scroll->Velocity() != Vec2{} && frames < 2000) {
    Frames(1);
    const float step = prevY - Y();
    EXPECT_GE(step, 0) << "frame " << frames;
    EXPECT_LE(step, prevStep + 1e-3f) << "frame " << frames;
    prevStep = step;
    prevY = Y();
    ++frames;
  }
  EXPECT_LT(frames, 2000);
  EXPECT_LE(Y(), 0);
  EXPECT_GE(Y(), -1400);  // never past the end: content 2000, view 600
}

TEST_F(ScrollFixture, ElasticReturnFromPastTheTopEndsExactlyAtTheEdge) {
  // Pull down past the top, then let go.
  ASSERT_TRUE(events.Drag(*scene.Find("View/Content/Item0"), {0, 300}, 5));
  // Five frames play the five moves but not the release, so the content is still held past the
  // edge here. The next frame lets go.
  Frames(5);
  const float pulled = Y();
  EXPECT_GT(pulled, 0);
  EXPECT_LT(pulled, 300);  // rubber band: less than the pointer moved
  Frames(1);
  float prev = Y();
  int frames = 0;
  // The comparison is exact on purpose: a pull that merely came close to the edge would run into
  // the cap.
  while (Y() != 0 && frames < 600) {
    Frames(1);
    EXPECT_LE(Y(), prev + 1e-3f);
    EXPECT_GE(Y(), 0);
    prev = Y();
    ++frames;
  }
  EXPECT_EQ(Y(), 0);
  EXPECT_LT(frames, 120);  // about elasticity (0.1 s) times a few
  Frames(5);
  EXPECT_EQ(Y(), 0);
  EXPECT_EQ(scroll->Velocity(), Vec2{});
}

TEST_F(ScrollFixture, ClampedNeverPassesTheEnds) {
  scroll->SetMovementType(engine::ScrollMovementType::Clamped);
  ASSERT_TRUE(events.Drag(*scene.Find("View/Content/Item0"), {0, 300}, 5));
  Frames(6);
  EXPECT_EQ(Y(), 0);
  // Position 0.1 puts Y at -1260, leaving 140 px to the end, which this speed would overshoot if
  // nothing stopped it.
  scroll->SetVerticalNormalizedPosition(0.1f);
  scroll->SetVelocity({0, -5000});
  Frames(60);
  EXPECT_FLOAT_EQ(Y(), -1400);
}

struct NormCase {
  const char* name;
  float value;
  float y;
};
class NormalizedPosition : public ScrollFixture, public ::testing::WithParamInterface<NormCase> {};

TEST_P(NormalizedPosition, RoundTrip) {
  scroll->SetVerticalNormalizedPosition(GetParam().value);
  EXPECT_NEAR(Y(), GetParam().y, 0.01f);
  EXPECT_NEAR(scroll->VerticalNormalizedPosition(), GetParam().value, 1e-4f);
  EXPECT_NEAR(scroll->NormalizedPosition().y, GetParam().value, 1e-4f);
}

// 1 is the top and 0 the bottom, so Y is -(1 - value) * 1400: 0.75 gives -350.
INSTANTIATE_TEST_SUITE_P(Values, NormalizedPosition,
                         ::testing::Values(NormCase{"Top", 1, 0}, NormCase{"Bottom", 0, -1400},
                                           NormCase{"Middle", 0.5f, -700}, NormCase{"Quarter", 0.75f, -350}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(ScrollFixture, ValueChangedReportsMoves) {
  std::vector<float> seen;
  scroll->onValueChanged.Listen([&](Vec2 p) { seen.push_back(p.y); });
  Frames(2);
  EXPECT_TRUE(seen.empty());
  // One jump gives one report, even with a frame after it, and the quiet frames before gave none.
  scroll->SetVerticalNormalizedPosition(0.5f);
  Frames(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NEAR(seen[0], 0.5f, 1e-4f);
}

TEST_F(ScrollFixture, WheelScrollsAndStopMovementHalts) {
  events.Process(engine::InputEvent::Scroll({100, 100}, {0, -2}));  // towards the user: down the list
  EXPECT_FLOAT_EQ(Y(), -2 * engine::EventSystem::kWheelStep);
  scroll->SetVelocity({0, -3000});
  // Without this call the speed just set would carry the list on during the next frames.
  scroll->StopMovement();
  const float y = Y();
  Frames(3);
  EXPECT_EQ(Y(), y);
}

// Five items of 100 px stay active, 500 in a 600 px view. With nothing to scroll, the content must
// spring back to the top after the drag.
TEST_F(ScrollFixture, ContentShorterThanTheViewStaysAtTheTop) {
  for (int i = 5; i < 20; ++i) scene.Find("View/Content/Item" + std::to_string(i))->SetActive(false);
  Frames(1);
  EXPECT_FLOAT_EQ(engine::WorldRect(*content).h, 500);
  ASSERT_TRUE(events.Drag(*scene.Find("View/Content/Item0"), {0, -200}, 4));
  Frames(60);
  EXPECT_NEAR(Y(), 0, 0.01f);
  EXPECT_EQ(scroll->Velocity(), Vec2{});
}

}  // namespace
