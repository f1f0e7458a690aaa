/*
 * Tests three kinds of snapping: a pure function that picks the resting offset of a card row, a
 * picker list that glides to a chosen item, and a column of panes that eases to the nearest one.
 * The row cases need no scene. The other two build a node tree, move the scroll position by hand
 * or by a drag, then step frames, because the movement is spread over frames while the choice of
 * target can be read from the snapper itself. Layout frames must run before a position means
 * anything.
 */
#include "ui/scroll_snap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/ui/widget_fixture.h"
#include "ui/builders.h"

namespace lumora::test {
namespace {

// A row of 520 px cards 24 px apart in a 672 px view: 5 cards give 2696 px, so at most 2024.
struct RowSnapCase {
  const char* name;
  // Offset and target are in pixels; a positive velocity flings towards larger offsets.
  float offset, velocity, target;
};
// The stride is 520 + 24 = 544. At rest the nearest edge wins: 300 / 544 is 0.55, so it goes on to
// 544. A velocity of 900 takes the next edge in its direction, while 500 still goes to the
// nearest. The end counts as an edge too: 1900 is 268 from 1632 but 124 from 2024, so it rests at
// 2024.
const RowSnapCase kRowSnaps[] = {
    {"AtRest", 0, 0, 0},
    {"ALittleBackGoesBack", 200, 0, 0},
    {"PastHalfGoesOn", 300, 0, 544},
    {"OnAnEdgeStays", 1088, 0, 1088},
    {"FlingOnFromJustPastAnEdge", 560, 900, 1088},
    {"FlingBackFromJustBeforeAnEdge", 1080, -900, 544},
    {"SlowDragDoesNotFling", 560, 500, 544},
    {"NearTheEndRestsAtTheEnd", 1900, 0, 2024},
    {"TheLastEdgeIsPastTheEnd", 2020, 0, 2024},
    {"FlingPastTheEndStopsThere", 1700, 900, 2024},
    {"FlingBackFromTheEnd", 2024, -900, 1632},
    {"OverscrolledLeft", -80, 0, 0},
    {"OverscrolledRight", 2100, 0, 2024},
};

class RowSnap : public ::testing::TestWithParam<RowSnapCase> {};

TEST_P(RowSnap, RestsOnACardEdgeOrTheEnd) {
  const auto& c = GetParam();
  EXPECT_FLOAT_EQ(RowSnapOffset(c.offset, 544, 2024, c.velocity), c.target);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RowSnap, ::testing::ValuesIn(kRowSnaps),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A zero range, a zero stride and a NaN offset each give 0. NaN compares false with every bound,
// so a plain range check would not catch it.
TEST(RowSnapEdges, ARowThatFitsOrHasNoStrideStaysAtItsStart) {
  EXPECT_EQ(RowSnapOffset(40, 544, 0), 0);
  EXPECT_EQ(RowSnapOffset(40, 0, 2024), 0);
  EXPECT_EQ(RowSnapOffset(NAN, 544, 2024), 0);
}

// The id is the index as text, which lets a test compare selectedData.id with the selected index.
std::vector<PickerData> Items(int n) {
  std::vector<PickerData> out;
  for (int i = 0; i < n; ++i) out.push_back({"Item " + std::to_string(i), std::to_string(i)});
  return out;
}

class ScrollSnapTest : public WidgetFixture {
 protected:
  // The picker must be shown and laid out before its list is used. Clearing chosen last makes each
  // test count from its own first selection.
  void Build(int n) {
    picker = &ui::BuildPicker(scene.Root(), "Test", Items(n), ui::DefaultTheme());
    Frames();
    picker->Show();
    Frames(30);  // the panel slides up; the lines are laid out
    snap = picker->rooler;
    label = &scene.Root().CreateChild("Outside").AddComponent<engine::Label>();
    picker->SetOutSideText(label);
    picker->OnChanged.Listen([this] { chosen.push_back(picker->SelectedIndex()); });
    chosen.clear();
  }
  // The first item rests at 1 and the last at 0; item i of n rests at 1 - i / (n - 1).
  float Pos() { return snap->scroll->VerticalNormalizedPosition(); }

  PickerDataController* picker = nullptr;
  engine::Label* label = nullptr;
  ScrollSnap* snap = nullptr;
  std::vector<int> chosen;
};

TEST_F(ScrollSnapTest, FiveItemsGlideToTheChosenOne) {
  Build(5);
  ASSERT_EQ(snap->ItemCount(), 5u);
  EXPECT_FLOAT_EQ(snap->step, 0.25f);
  EXPECT_NEAR(Pos(), 1.0f, 1e-4);
  // Index, event and tick are checked before another frame runs: they change with the call, and
  // only the position follows later, to 1 - 2 * 0.25 = 0.5.
  snap->SetPosbyIndex(2);
  EXPECT_EQ(chosen, std::vector<int>{2});
  EXPECT_EQ(snap->curselectedIndex, 2);
  EXPECT_EQ(Ticks(), 1);
  Frames(3);
  EXPECT_LT(Pos(), 1.0f);  // on its way
  EXPECT_GT(Pos(), 0.5f);
  Frames(20);
  EXPECT_NEAR(Pos(), 0.5f, 1e-4);
}

// Choosing the current item still notifies listeners; only the tick is held back.
TEST_F(ScrollSnapTest, TheItemAlreadyInTheCentreGivesNoTick) {
  Build(5);
  snap->SetPosbyIndex(0);
  EXPECT_EQ(Ticks(), 0);
  EXPECT_EQ(chosen, std::vector<int>{0});
}

TEST_F(ScrollSnapTest, HalfWayBetweenTwoItemsSnapsToTheEvenOne) {
  Build(5);
  // With a step of 0.25, 0.625 is item 1.5 and goes to 2, 0.875 is item 0.5 and goes to 0, and 0.7
  // is item 1.2 and goes to 1. The first two values are exact in binary, so they are real ties.
  for (auto [pos, expected] : std::vector<std::pair<float, int>>{{0.625f, 2}, {0.875f, 0}, {0.7f, 1}}) {
    snap->scroll->SetVerticalNormalizedPosition(pos);
    snap->StartDrag();
    snap->StopDrag();
    snap->DelayedStop();
    Frames(30);
    EXPECT_EQ(snap->curselectedIndex, expected) << pos;
    EXPECT_NEAR(Pos(), 1 - 0.25f * static_cast<float>(expected), 1e-4) << pos;
    EXPECT_FALSE(snap->isStartDraging);
  }
}

TEST_F(ScrollSnapTest, AFlingComesToRestOnTheNearestItem) {
  Build(12);
  auto* line = picker->lines[1];
  std::string reason;
  ASSERT_TRUE(events.Drag(*line, {0, -240}, 4, &reason)) << reason;
  std::vector<float> positions;
  float restedAt = -1;  // where the list stood when the snap began
  for (int i = 0; i < 240; ++i) {
    float before = Pos();
    Frames();
    // The position from before the frame is kept, since the glide may already have moved the list
    // by the time it is reported.
    if (restedAt < 0 && snap->IsGliding() && !snap->isStartDraging) restedAt = before;
    positions.push_back(Pos());
  }
  int index = snap->curselectedIndex;
  EXPECT_GT(index, 0);
  ASSERT_GE(restedAt, 0) << "no snap glide seen";
  // Nearest means at most half a step away; with 12 items the step is 1/11, so about 0.045.
  EXPECT_LE(std::fabs(restedAt - (1 - snap->step * static_cast<float>(index))), snap->step / 2 + 1e-4);
  EXPECT_NEAR(Pos(), 1 - snap->step * static_cast<float>(index), 1e-4);
  ASSERT_FALSE(chosen.empty());
  // Items passed on the way may be reported too, so only the last event has to match.
  EXPECT_EQ(chosen.back(), index);
  // It settled: the last second of frames did not move.
  for (size_t i = positions.size() - 60; i < positions.size(); ++i)
    EXPECT_FLOAT_EQ(positions[i], positions.back());
  EXPECT_EQ(picker->selectedData.id, std::to_string(index));
  EXPECT_EQ(label->GetText(), "Item " + std::to_string(index));
}

TEST_F(ScrollSnapTest, TappingALineMovesItToTheCentre) {
  Build(5);
  snap->SetPosbyObj(*picker->lines[3]);
  EXPECT_EQ(chosen, std::vector<int>{3});
  // A node whose name is no number gives no index, so the selection must stay at 3.
  engine::Node stray("not-a-number");
  snap->SetPosbyObj(stray);  // logged, ignored
  EXPECT_EQ(chosen, std::vector<int>{3});
}

// With no items a request is dropped without an event. With one item there is no distance to
// divide into steps, and index 5 becomes 0, which is already central and so gives no tick.
TEST_F(ScrollSnapTest, EmptyAndSingleItemListsStayPut) {
  Build(0);
  snap->SetPosbyIndex(3);
  EXPECT_TRUE(chosen.empty());
  picker->AddNewData(Items(1));
  Frames();
  snap->SetPosbyIndex(5);  // clamped to the one item
  EXPECT_EQ(chosen, std::vector<int>{0});
  EXPECT_EQ(Ticks(), 0);
}

class SnapVerticalTest : public WidgetFixture {
 protected:
  void SetUp() override {
    // Built inactive so that the panes are known when the snapper is created.
    holder = &scene.Root().CreateChild("Holder");
    holder->SetActive(false);
    auto& view = holder->CreateChild("View");
    view.Rect() = engine::RectTransform::Fill();
    view.AddComponent<engine::Image>().SetFillHidden(true);
    content = &view.CreateChild("Content");
    content->Rect() = ui::TopBar(3 * 1280);
    std::vector<engine::Node*> panes;
    for (int i = 0; i < 3; ++i) {
      auto& pane = content->CreateChild("Pane" + std::to_string(i));
      pane.Rect() = ui::TopBar(1280);
      // Pane i sits at +1280 * i, so the content must move to -1280 * i to bring it into view.
      pane.Rect().anchoredPosition = {0, 1280.0f * static_cast<float>(i)};
      panes.push_back(&pane);
    }
    scroll = &view.AddComponent<engine::ScrollRect>();
    scroll->SetContent(content);
    scroll->SetHorizontal(false);
    snapper = &view.AddComponent<SnapScrolingVertical>();
    snapper->scrollRect = scroll;
    snapper->contentRect = content;
    snapper->instPan = panes;
    // Starting away from 0 shows that activation jumps to the first pane: easing would not cover
    // 500 in one frame.
    content->Rect().anchoredPosition = {0, -500};
    holder->SetActive(true);
    Frames();
  }
  float Y() const { return content->Rect().anchoredPosition.y; }

  engine::Node* holder = nullptr;
  engine::Node* content = nullptr;
  engine::ScrollRect* scroll = nullptr;
  SnapScrolingVertical* snapper = nullptr;
};

// From -1000 the second pane is 280 away and the first 1000, so index 1 wins. StopMovement drops
// leftover scroll speed, leaving the snapper to move the content.
TEST_F(SnapVerticalTest, StartsOnTheFirstPaneAndEasesToTheNearest) {
  ASSERT_EQ(snapper->pansPos.size(), 3u);
  EXPECT_EQ(snapper->pansPos[1].y, -1280);
  EXPECT_EQ(snapper->pansPos[2].y, -2560);
  EXPECT_NEAR(Y(), 0, 1e-3);
  content->Rect().anchoredPosition = {0, -1000};
  scroll->StopMovement();
  Frames();
  EXPECT_EQ(snapper->selectedPanId, 1);
  float afterOne = Y();
  EXPECT_LT(afterOne, -1000);  // moving towards -1280, not there at once
  EXPECT_GT(afterOne, -1280);
  Frames(300);
  EXPECT_NEAR(Y(), -1280, 0.5);
  EXPECT_FALSE(scroll->Inertia());
}

// -640 is 640 from both 0 and -1280; on a tie the lower index is kept.
TEST_F(SnapVerticalTest, ExactlyHalfWayPicksTheFirstPane) {
  content->Rect().anchoredPosition = {0, -640};
  scroll->StopMovement();
  Frames(300);
  EXPECT_EQ(snapper->selectedPanId, 0);
  EXPECT_NEAR(Y(), 0, 0.5);
}

TEST_F(SnapVerticalTest, NothingMovesWhileAScrollRuns) {
  content->Rect().anchoredPosition = {0, -1000};
  scroll->StopMovement();
  snapper->Scrolling(true);
  EXPECT_TRUE(scroll->Inertia());
  // Scrolling(true) has just turned inertia on; it is turned off again so that the scroll itself
  // cannot drift and any movement would come from the snapper.
  scroll->SetInertia(false);
  Frames(5);
  EXPECT_NEAR(Y(), -1000, 1e-3);
  snapper->Scrolling(false);
  Frames(300);
  EXPECT_NEAR(Y(), -1280, 0.5);
}

}  // namespace
}  // namespace lumora::test
