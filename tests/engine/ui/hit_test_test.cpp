/*
 * Places nodes in a scene and checks which of them a pointer reaches and whether a press becomes a
 * click. Raycast returns the front node at a point, Tap aims at a given node and gives a reason
 * when it refuses, and Process takes raw down, move and up events. Listeners that count calls show
 * what reached a button. Tree order decides what is in front, so the order in which overlapping
 * boxes are created matters.
 */
#include <gtest/gtest.h>

#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::Color;
using engine::Rect;
using engine::Vec2;

class HitTest : public uitest::UiFixture {};

TEST_F(HitTest, LaterSiblingsAndChildrenAreOnTop) {
  auto& a = Box("A", {0, 0, 200, 200});
  a.AddComponent<engine::Image>();
  auto& b = Box("B", {100, 100, 200, 200});
  b.AddComponent<engine::Image>();
  auto& child = Box("Child", {20, 20, 50, 50}, &a);
  child.AddComponent<engine::Image>();

  EXPECT_EQ(events.Raycast({150, 150}), &b);    // the later sibling covers the overlap
  EXPECT_EQ(events.Raycast({30, 30}), &child);  // a child is drawn after its parent
  EXPECT_EQ(events.Raycast({10, 10}), &a);
  EXPECT_EQ(events.Raycast({500, 500}), nullptr);
  EXPECT_EQ(events.RaycastAll({150, 150}), (std::vector<engine::Node*>{&b, &a}));

  // The first sibling is drawn first and so lies at the back, which puts A on top in the overlap.
  b.SetAsFirstSibling();
  EXPECT_EQ(events.Raycast({150, 150}), &a);
}

TEST_F(HitTest, InactiveNodesAndNonTargetsAreSkipped) {
  auto& under = Box("Under", {0, 0, 200, 200});
  under.AddComponent<engine::Image>();
  auto& over = Box("Over", {0, 0, 200, 200});
  auto& img = over.AddComponent<engine::Image>();
  EXPECT_EQ(events.Raycast({50, 50}), &over);
  img.SetRaycastTarget(false);
  EXPECT_EQ(events.Raycast({50, 50}), &under);
  // The target flag and the active state are put back before the next switch is thrown, so a
  // single cause explains each fall-through to Under.
  img.SetRaycastTarget(true);
  over.SetActive(false);
  EXPECT_EQ(events.Raycast({50, 50}), &under);
  over.SetActive(true);
  img.SetEnabled(false);
  EXPECT_EQ(events.Raycast({50, 50}), &under);
}

TEST_F(HitTest, MaskClipsChildrenOutsideIt) {
  auto& view = Box("View", {0, 0, 200, 200});
  view.AddComponent<engine::RectMask>();
  auto& inside = Box("Item", {0, 150, 200, 100}, &view);  // half below the mask
  inside.AddComponent<engine::Image>();
  EXPECT_EQ(events.Raycast({50, 170}), &inside);
  EXPECT_EQ(events.Raycast({50, 220}), nullptr);
  // Tap aims at the visible part.
  auto& b = inside.AddComponent<engine::Button>();
  int clicks = 0;
  b.onClick.Listen([&] { ++clicks; });
  // The item spans y 150 to 250 and the mask ends at 200, so the item's centre sits right on the
  // edge. Tap has to aim between 150 and 200.
  EXPECT_TRUE(events.Tap(inside));
  EXPECT_EQ(clicks, 1);
  inside.Rect().anchoredPosition.y = 300;  // scrolled out of view entirely
  std::string why;
  EXPECT_FALSE(events.Tap(inside, &why));
  EXPECT_NE(why.find("outside the visible area"), std::string::npos) << why;
}

TEST_F(HitTest, CanvasGroupThatDoesNotBlockLetsThePointerThrough) {
  auto& under = Box("Under", {0, 0, 200, 200});
  under.AddComponent<engine::Image>();
  auto& overlay = Box("Overlay", {0, 0, 200, 200});
  overlay.AddComponent<engine::Image>();
  auto& inner = Box("Inner", {0, 0, 50, 50}, &overlay);
  inner.AddComponent<engine::Image>();
  auto& group = overlay.AddComponent<engine::CanvasGroup>();
  EXPECT_EQ(events.Raycast({100, 100}), &overlay);
  group.SetBlocksRaycasts(false);
  EXPECT_EQ(events.Raycast({100, 100}), &under);
  EXPECT_EQ(events.Raycast({10, 10}), &under);  // the whole subtree lets it through
  // A nested group that ignores its parents blocks again.
  auto& own = inner.AddComponent<engine::CanvasGroup>();
  own.SetIgnoreParentGroups(true);
  EXPECT_EQ(events.Raycast({10, 10}), &inner);
}

struct TapRefusal {
  const char* name;
  // A plain function pointer, so the lambdas in the table can't capture; they work on the two
  // nodes passed in.
  void (*setup)(engine::Node& button, engine::Node& cover);
  // Matched as a substring of the message from Tap.
  const char* reason;
};

class TapRefused : public uitest::UiFixture, public ::testing::WithParamInterface<TapRefusal> {};

TEST_P(TapRefused, NoClickAndAReason) {
  auto& b = ButtonAt("Ok", {100, 100, 200, 80});
  int clicks = 0;
  b.onClick.Listen([&] { ++clicks; });
  // Created after the button, so it lies in front, and it covers the whole screen. It stays
  // inactive unless the case turns it on, as it would otherwise block the tap in the other cases
  // too.
  auto& cover = Box("Popup", {0, 0, 720, 1280});
  cover.AddComponent<engine::Image>(Color{0, 0, 0, 128});
  cover.SetActive(false);
  GetParam().setup(b.GetNode(), cover);
  std::string why;
  EXPECT_FALSE(events.Tap(b.GetNode(), &why));
  EXPECT_NE(why.find(GetParam().reason), std::string::npos) << why;
  EXPECT_EQ(clicks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TapRefused,
    ::testing::Values(
        TapRefusal{"CoveredByPopup", [](engine::Node&, engine::Node& c) { c.SetActive(true); },
                   "covered by Popup"},
        TapRefusal{
            "NotInteractable",
            [](engine::Node& b, engine::Node&) { b.GetComponent<engine::Button>()->SetInteractable(false); },
            "not interactable"},
        TapRefusal{"GroupNotInteractable",
                   [](engine::Node& b, engine::Node&) {
                     // The group on the button's own node makes the tap fail although the Button's
                     // own interactable flag isn't touched.
                     b.AddComponent<engine::CanvasGroup>().SetInteractable(false);
                   },
                   "not interactable"},
        TapRefusal{"Inactive", [](engine::Node& b, engine::Node&) { b.SetActive(false); }, "not active"},
        TapRefusal{"FadedOut", [](engine::Node& b, engine::Node&) { b.SetOpacity(0); }, "transparent"},
        TapRefusal{
            "NoHandler",
            [](engine::Node& b, engine::Node&) { b.GetComponent<engine::Button>()->SetEnabled(false); },
            "nothing that takes a tap"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(HitTest, TapOnALabelInsideAButtonClicksTheButton) {
  auto& b = ButtonAt("Send", {100, 100, 200, 80});
  auto& text = Box("Text", {110, 110, 100, 40}, &b.GetNode());
  text.AddComponent<engine::Label>("Send");
  int clicks = 0;
  b.onClick.Listen([&] { ++clicks; });
  // Text has no Button of its own, so the tap passes up to its parent.
  EXPECT_TRUE(events.Tap(text));
  EXPECT_EQ(clicks, 1);
}

TEST_F(HitTest, PressReleasedElsewhereIsNoClick) {
  auto& b = ButtonAt("B", {100, 100, 200, 80});
  int clicks = 0, presses = 0, releases = 0;
  b.onClick.Listen([&] { ++clicks; });
  b.onPress.Listen([&] { ++presses; });
  b.onRelease.Listen([&] { ++releases; });
  events.Process(engine::InputEvent::Down({150, 140}));
  EXPECT_TRUE(b.IsPressed());
  // The button still hears the release after the pointer has left, so presses and releases stay
  // paired, but a click also needs the up event to land on the button.
  events.Process(engine::InputEvent::Move({600, 600}, true));
  events.Process(engine::InputEvent::Up({600, 600}));
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(clicks, 0);
  events.Process(engine::InputEvent::Down({150, 140}));
  // A drift of 5 px that stays within the button still clicks.
  events.Process(engine::InputEvent::Up({155, 145}));
  EXPECT_EQ(clicks, 1);
}

TEST_F(HitTest, ButtonDestroyedByItsOwnClickIsSafe) {
  auto& b = ButtonAt("B", {100, 100, 200, 80});
  engine::Node* node = &b.GetNode();
  // Destroys the node while its own click is being delivered. After a frame the node is gone from
  // the scene, and the second press at the same spot checks that the event system copes without
  // it.
  b.onClick.Listen([node] { node->Destroy(); });
  EXPECT_TRUE(events.Tap(*node));
  Frames(1);
  EXPECT_EQ(scene.Find("B"), nullptr);
  events.Process(engine::InputEvent::Down({150, 140}));
  events.Process(engine::InputEvent::Up({150, 140}));
}

TEST_F(HitTest, BackKeyIsRaisedForTheApp) {
  int backs = 0;
  events.BackPressed.Listen([&] { ++backs; });
  events.PressBack();
  // Declared before the EventSystem that is given its address, so it is destroyed after it.
  engine::InputQueue queue;
  engine::EventSystem queued(scene, nullptr, &queue);
  queued.BackPressed.Listen([&] { ++backs; });
  queue.Push(engine::InputEvent::Of(engine::InputType::Back));
  Frames(1);
  // One comes from the direct PressBack call and one from the queued event, delivered by the time
  // the frame has run.
  EXPECT_EQ(backs, 2);
}

}  // namespace
