/*
 * Builds small trees of layout groups, runs the layout and compares the resulting rectangles with
 * sizes worked out by hand. Children state the sizes they want through LayoutElement, a label or a
 * nested group, and the parent group shares out its space among them. Rectangles are read after
 * Frames or UiLayout::Run, since changing a setting does not by itself move anything the tests
 * rely on. The later tests check that unchanged trees and labels are not laid out again.
 */
#include <gtest/gtest.h>

#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::ChildAlignment;
using engine::Rect;

class LayoutTest : public uitest::UiFixture {
 protected:
  // With the default flexW of -1 a child keeps its preferred width when space is left over;
  // FlexibleChildTakesTheRest passes 1 to make a child grow.
  engine::Node& Child(engine::Node& parent, const std::string& name, float prefW, float prefH,
                      float flexW = -1) {
    auto& n = parent.CreateChild(name);
    auto& le = n.AddComponent<engine::LayoutElement>();
    le.SetPreferredWidth(prefW);
    le.SetPreferredHeight(prefH);
    le.SetFlexibleWidth(flexW);
    return n;
  }
};

struct RowCase {
  const char* name;
  bool controlWidth, expandWidth;
  ChildAlignment align;
  Rect a, b;
};
class Row : public LayoutTest, public ::testing::WithParamInterface<RowCase> {};

// A 500x100 row with padding 10 and spacing 20 holding two children of 100x40 and 150x60.
TEST_P(Row, PlacesChildren) {
  auto& row = Box("Row", {0, 0, 500, 100});
  auto& g = row.AddComponent<engine::HorizontalLayoutGroup>();
  g.SetPadding({10, 10, 10, 10});
  g.SetSpacing(20);
  g.SetChildControlWidth(GetParam().controlWidth);
  g.SetChildForceExpandWidth(GetParam().expandWidth);
  // Height is controlled but not expanded in every case, so the children stay 40 and 60 tall
  // inside the 80 px between the paddings.
  g.SetChildControlHeight(true);
  g.SetChildForceExpandHeight(false);
  g.SetChildAlignment(GetParam().align);
  auto& a = Child(row, "A", 100, 40);
  auto& b = Child(row, "B", 150, 60);
  // These sizes matter when the group does not control width: NoControlExpand expects the children
  // to keep them. In the other cases the group sets the width.
  a.Rect().sizeDelta = {100, 40};
  b.Rect().sizeDelta = {150, 60};
  Frames(1);
  EXPECT_EQ(engine::WorldRect(a), GetParam().a);
  EXPECT_EQ(engine::WorldRect(b), GetParam().b);
}

// Inside the padding there are 480 px; spacing and the two children take 270 and leave 210.
// ForceExpand adds 105 to each, so B starts at 10 + 205 + 20 = 235. MiddleCenter puts half of the
// 210 in front, so A starts at 115, and LowerRight puts all of it there, giving 220.
// NoControlExpand uses the same cells as ForceExpand but leaves the children at their own widths.
INSTANTIATE_TEST_SUITE_P(
    Cases, Row,
    ::testing::Values(
        // Preferred sizes, packed from the left.
        RowCase{"PreferredUpperLeft",
                true,
                false,
                ChildAlignment::UpperLeft,
                {10, 10, 100, 40},
                {130, 10, 150, 60}},
        // The 210 px left over is shared equally.
        RowCase{"ForceExpand", true, true, ChildAlignment::UpperLeft, {10, 10, 205, 40}, {235, 10, 255, 60}},
        // Centred block, children vertically centred in the 80 px inside the padding.
        RowCase{"MiddleCenter",
                true,
                false,
                ChildAlignment::MiddleCenter,
                {115, 30, 100, 40},
                {235, 20, 150, 60}},
        RowCase{
            "LowerRight", true, false, ChildAlignment::LowerRight, {220, 50, 100, 40}, {340, 30, 150, 60}},
        // Sizes left alone: the cells expand, each child sits at its cell's start.
        RowCase{"NoControlExpand",
                false,
                true,
                ChildAlignment::UpperLeft,
                {10, 10, 100, 40},
                {235, 10, 150, 60}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The preferred widths and the spacing take 160 of the 500 px. The remaining 340 all go to the
// text, making it 440 wide, as the icon has no flexible width.
TEST_F(LayoutTest, FlexibleChildTakesTheRest) {
  auto& row = Box("Row", {0, 0, 500, 50});
  auto& g = row.AddComponent<engine::HorizontalLayoutGroup>();
  g.SetChildForceExpandWidth(false);
  g.SetSpacing(10);
  auto& icon = Child(row, "Icon", 50, 50);
  auto& text = Child(row, "Text", 100, 50, 1);
  Frames(1);
  EXPECT_EQ(engine::WorldRect(icon), (Rect{0, 0, 50, 50}));
  EXPECT_EQ(engine::WorldRect(text), (Rect{60, 0, 440, 50}));
}

// A 100 px column holding a button-like box (min 20, its content 80) and a text that wants 200:
// squeezed, the box keeps its content's height only when its min height is a floor.
TEST_F(LayoutTest, AMinHeightFloorKeepsContentFromBeingSqueezed) {
  for (const bool floor : {false, true}) {
    auto& column = Box(floor ? "Floor" : "Plain", {0, 0, 300, 100});
    auto& g = column.AddComponent<engine::VerticalLayoutGroup>();
    g.SetChildForceExpandHeight(false);
    auto& box = column.CreateChild("Box");
    box.AddComponent<engine::VerticalLayoutGroup>();
    auto& le = box.AddComponent<engine::LayoutElement>();
    // This explicit minimum replaces the 80 px that the box's own group reports for its content,
    // which is what lets the plain box be squeezed.
    le.SetMinHeight(20);
    le.SetMinHeightAtLeastContent(floor);
    auto& inner = box.CreateChild("Caption");
    auto& ile = inner.AddComponent<engine::LayoutElement>();
    ile.SetMinHeight(80);
    ile.SetPreferredHeight(80);
    auto& text = Child(column, "Text", 300, 200);
    // With no minimum the text can give up its height. Box and text together want 280 px of the
    // column's 100, so something has to shrink.
    text.GetComponent<engine::LayoutElement>()->SetMinHeight(0);
    Frames(1);
    if (floor)
      EXPECT_EQ(engine::WorldRect(box).h, 80);
    else
      EXPECT_LT(engine::WorldRect(box).h, 80);
  }
}

// A child left out must not leave its spacing behind either: B starts at 100 + 5 = 105, and at 210
// once Hidden is shown. The ignored child keeps the position it was given by hand.
TEST_F(LayoutTest, InactiveAndIgnoredChildrenTakeNoSpace) {
  auto& col = Box("Col", {0, 0, 300, 1000});
  auto& g = col.AddComponent<engine::VerticalLayoutGroup>();
  g.SetChildForceExpandHeight(false);
  g.SetSpacing(5);
  auto& a = Child(col, "A", 0, 100);
  auto& hidden = Child(col, "Hidden", 0, 100);
  auto& ignored = Child(col, "Ignored", 0, 100);
  ignored.GetComponent<engine::LayoutElement>()->SetIgnoreLayout(true);
  ignored.Rect().anchoredPosition = {7, 7};
  auto& b = Child(col, "B", 0, 100);
  hidden.SetActive(false);
  Frames(1);
  EXPECT_EQ(engine::WorldRect(a).y, 0);
  EXPECT_EQ(engine::WorldRect(b).y, 105);
  EXPECT_EQ(engine::WorldRect(b).w, 300);
  EXPECT_EQ(ignored.Rect().anchoredPosition, (engine::Vec2{7, 7}));
  hidden.SetActive(true);
  Frames(1);
  EXPECT_EQ(engine::WorldRect(b).y, 210);
}

// The label's height depends on the width the column gives it, so width has to be settled first.
// The fitter then makes the column 36 + 20 of padding = 56 px high, and shrinks it to 12 + 20 = 32
// for the short text.
TEST_F(LayoutTest, WrappedLabelsSizeTheirColumnAndTheFitterGrowsIt) {
  auto& col = Box("Col", {0, 0, 200, 10});
  auto& g = col.AddComponent<engine::VerticalLayoutGroup>();
  g.SetChildForceExpandHeight(false);
  g.SetPadding({0, 0, 10, 10});
  col.AddComponent<engine::ContentSizeFitter>().SetVerticalFit(
      engine::ContentSizeFitter::FitMode::PreferredSize);
  auto& l = col.CreateChild("L").AddComponent<engine::Label>(std::string(50, 'a'), 10);  // 500 px of text
  Frames(1);
  // 200 px wide: 20 characters a line, 3 lines of 12 px.
  EXPECT_EQ(engine::WorldRect(l.GetNode()).h, 36);
  EXPECT_EQ(engine::WorldRect(col).h, 56);
  l.SetText("short");
  Frames(1);
  EXPECT_EQ(engine::WorldRect(col).h, 32);
}

// Run returns 0 when there was nothing to do. A change deep in the row must still reach the outer
// column: B growing to 90 makes the row taller and pushes After down.
TEST_F(LayoutTest, NestedGroupsAndOnlyDirtyFramesWork) {
  auto& col = Box("Col", {0, 0, 400, 800});
  auto& g = col.AddComponent<engine::VerticalLayoutGroup>();
  g.SetChildForceExpandHeight(false);
  auto& row = col.CreateChild("Row");
  auto& hg = row.AddComponent<engine::HorizontalLayoutGroup>();
  hg.SetChildForceExpandWidth(false);
  hg.SetChildForceExpandHeight(false);
  Child(row, "A", 60, 30);
  Child(row, "B", 60, 70);
  auto& after = Child(col, "After", 0, 10);
  EXPECT_GT(engine::UiLayout::Run(scene.Root()), 0u);
  EXPECT_EQ(engine::WorldRect(row).h, 70);
  EXPECT_EQ(engine::WorldRect(after).y, 70);
  EXPECT_EQ(engine::UiLayout::Run(scene.Root()), 0u);  // nothing changed
  row.Find("B")->GetComponent<engine::LayoutElement>()->SetPreferredHeight(90);
  EXPECT_GT(engine::UiLayout::Run(scene.Root()), 0u);
  EXPECT_EQ(engine::WorldRect(after).y, 90);
}

TEST_F(LayoutTest, LabelLaysOutOnceForManyFramesAndHugeTextsAreCut) {
  auto& n = Box("L", {0, 0, 700, 1200});
  std::string big;
  for (int i = 0; i < 30000; ++i) big += (i % 7 == 6) ? " " : "ы";
  auto& l = n.AddComponent<engine::Label>(big, 20);
  engine::NullRenderer r;
  for (int i = 0; i < 5; ++i) {
    Frames(1);
    r.BeginFrame({});
    engine::UiDraw::Draw(scene.Root(), r);
    r.EndFrame();
  }
  EXPECT_EQ(l.LayoutCount(), 1u);
  const auto& laid = l.Layout();
  // The letters take two bytes each, so the limit in characters is doubled to compare it with a
  // size in bytes, with 100 to spare.
  EXPECT_LE(laid.PlainText().size(), engine::Label::kDefaultMaxDisplayChars * 2 + 100);
  EXPECT_GT(laid.LineCount(), 100);
  l.SetTruncateVertically(true);
  // The added character makes this a different text, so the label has to lay it out again, now cut
  // to the 1200 px height of its box.
  l.SetText(big + "!");
  EXPECT_LE(l.Layout().lines.back().y + l.Layout().lines.back().height, 1200.5f);
  EXPECT_TRUE(l.Layout().truncated);
}

}  // namespace
