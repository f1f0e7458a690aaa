// Where the layout puts a comment list: lines as high as their text, nothing overlapping, the
// name and the date on one row, answers indented, and lines far outside the view keeping their
// height while their body is not drawn.
#include <fmt/format.h>

#include "comments_fixture.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_context.h"
#include "tests/engine/render/render_test_util.h"

namespace lumora::test {
namespace {

class CommentLayout : public CommentsFixture {
 protected:
  void SetUp() override {
    CommentsFixture::SetUp();
    engine::SetUiTextMeasurer(&measurer);
    engine::SetUiCanvasSize({720, 1280});
    scene->Root().Rect() = engine::RectTransform::Fill();
    // The container as a page's list has it: a column across the canvas that grows with its lines.
    engine::RectTransform r;
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 0};
    r.pivot = {0.5f, 0};
    container->Rect() = r;
    auto& group = container->AddComponent<engine::VerticalLayoutGroup>();
    group.SetPadding({24, 24, 24, 24});
    group.SetSpacing(16);
    group.SetChildForceExpandHeight(false);
    container->AddComponent<engine::ContentSizeFitter>().SetVerticalFit(
        engine::ContentSizeFitter::FitMode::PreferredSize);
    header->AddComponent<engine::LayoutElement>().SetPreferredHeight(100);
  }
  void TearDown() override {
    engine::SetUiTextMeasurer(nullptr);
    CommentsFixture::TearDown();
  }
  void Layout() { engine::UiLayout::Rebuild(scene->Root()); }
  engine::Rect At(const std::string& id, const char* part = nullptr) const {
    engine::Node& line = Line(id)->GetNode();
    return engine::WorldRect(part ? *line.Find(part) : line);
  }
  static std::string Encoded(const std::string& text) {
    std::string out;
    for (unsigned char ch : text) out += fmt::format("%{:02X}", ch);
    return out;
  }

  rendertest::FixedMeasurer measurer;
};

TEST_F(CommentLayout, ALongTextPushesTheNextLineDownAndNameAndDateShareARow) {
  std::string longText;
  for (int i = 0; i < 23; ++i) longText += "ab ";  // under the cut, so it wraps over several lines
  Merge(Reply({Comment(3), Comment(2, 0, Encoded(longText)), Comment(1)}));
  Layout();
  const engine::Rect shortLine = At("3"), longLine = At("2"), next = At("1");
  EXPECT_GT(longLine.h, shortLine.h);
  EXPECT_GE(longLine.y, shortLine.y + shortLine.h);
  EXPECT_GE(next.y, longLine.y + longLine.h);
  // The text stays inside its line.
  const engine::Rect text = At("2", "Body/Text");
  EXPECT_GT(text.h, At("3", "Body/Text").h);
  EXPECT_LE(text.y + text.h, longLine.y + longLine.h);

  const engine::Rect name = At("2", "Body/Head/Name"), date = At("2", "Body/Head/Date"),
                     options = At("2", "Body/Head/OptionsBtn");
  EXPECT_FLOAT_EQ(name.y, date.y);
  EXPECT_LE(name.x + name.w, date.x);
  EXPECT_LE(date.x + date.w, options.x);
  EXPECT_LE(options.x + options.w, longLine.x + longLine.w);
}

TEST_F(CommentLayout, AnAnswerIsIndentedUnderItsRoot) {
  Merge(Reply({Comment(10), Comment(11, 10)}));
  Layout();
  EXPECT_FLOAT_EQ(At("11", "Body").x - At("10", "Body").x, comments_ui::kAnswerIndent);
  EXPECT_FLOAT_EQ(At("11", "Body").x + At("11", "Body").w, At("10", "Body").x + At("10", "Body").w);
}

TEST_F(CommentLayout, ALineFarOutsideTheViewKeepsItsHeightWithoutItsBody) {
  // A view as high as three lines over the top of the list.
  auto& view = scene->Root().CreateChild("View");
  view.Rect() = engine::RectTransform::Fill(0, 0, 0, 1280 - 3 * 130);
  Merge(Reply(Roots(30, 1)));
  for (auto* line : lists->addedItems) line->Viewport = &view;
  Layout();
  const engine::Rect farLine = At("21");
  const float last = At("21").y;
  Frame();
  Layout();
  ASSERT_FALSE(Line("21")->Body->ActiveSelf());
  EXPECT_TRUE(Line("30")->Body->ActiveSelf());
  EXPECT_FLOAT_EQ(At("21").h, farLine.h);
  EXPECT_FLOAT_EQ(At("21").y, last);
}

}  // namespace
}  // namespace lumora::test
