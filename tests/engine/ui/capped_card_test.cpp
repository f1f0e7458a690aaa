#include <gtest/gtest.h>

#include <string>

#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::Rect;

struct CardCase {
  const char* name;
  size_t chars;     // of the scrolling text, 38 a line (12 px each) in the 380 px inside the padding
  float maxHeight;  // of the card's fitter; negative: none
  float cardHeight, viewHeight;
};

// A 400 px card like a popup's: padding and spacing 10, a one-line title, a scrolling text and a
// 50 px button; the card's height follows its content up to maxHeight.
class CappedCard : public uitest::UiFixture, public ::testing::WithParamInterface<CardCase> {
 protected:
  void Build(const CardCase& c) {
    card = &Box("Card", {0, 0, 400, 0});
    auto& group = card->AddComponent<engine::VerticalLayoutGroup>();
    group.SetPadding({10, 10, 10, 10});
    group.SetSpacing(10);
    group.SetChildForceExpandHeight(false);
    auto& fit = card->AddComponent<engine::ContentSizeFitter>();
    fit.SetVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
    fit.SetMaxHeight(c.maxHeight);
    title = &card->CreateChild("Title").AddComponent<engine::Label>("Title", 10).GetNode();

    view = &card->CreateChild("Text");
    view->AddComponent<engine::RectMask>();
    scroll = &view->AddComponent<engine::ScrollRect>();
    scroll->SetHorizontal(false);
    content = &view->CreateChild("Content");
    auto& rt = content->Rect();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 0};
    rt.pivot = {0.5f, 0};
    rt.sizeDelta = {0, 0};
    auto& column = content->AddComponent<engine::VerticalLayoutGroup>();
    column.SetChildForceExpandHeight(false);
    content->AddComponent<engine::ContentSizeFitter>().SetVerticalFit(
        engine::ContentSizeFitter::FitMode::PreferredSize);
    content->CreateChild("Label").AddComponent<engine::Label>(std::string(c.chars, 'a'), 10);
    scroll->SetContent(content);

    button = &card->CreateChild("Button");
    auto& le = button->AddComponent<engine::LayoutElement>();
    le.SetMinHeight(50);
    le.SetPreferredHeight(50);
    Frames(2);
  }

  engine::Node* card = nullptr;
  engine::Node* title = nullptr;
  engine::Node* view = nullptr;
  engine::Node* content = nullptr;
  engine::Node* button = nullptr;
  engine::ScrollRect* scroll = nullptr;
};

TEST_P(CappedCard, FitsItsContentUpToTheMaximumAndScrollsTheRest) {
  const CardCase& c = GetParam();
  Build(c);
  const Rect cardRect = engine::WorldRect(*card);
  EXPECT_FLOAT_EQ(cardRect.h, c.cardHeight);
  EXPECT_FLOAT_EQ(engine::WorldRect(*view).h, c.viewHeight);
  // The title and the button keep their sizes; the button ends at the card's padding.
  EXPECT_FLOAT_EQ(engine::WorldRect(*title).h, 12);
  const Rect b = engine::WorldRect(*button);
  EXPECT_FLOAT_EQ(b.h, 50);
  EXPECT_FLOAT_EQ(b.y + b.h, cardRect.y + cardRect.h - 10);
  EXPECT_FLOAT_EQ(engine::WorldRect(*view).y, engine::WorldRect(*title).y + 12 + 10);

  // The text's end can be brought into view, and only as far as it reaches.
  const float textHeight = engine::WorldRect(*content).h;
  EXPECT_FLOAT_EQ(textHeight, 12.0f * float((c.chars + 37) / 38));
  scroll->SetVerticalNormalizedPosition(0);
  Frames(1);
  const Rect shown = engine::WorldRect(*content), v = engine::WorldRect(*view);
  const float hidden = std::max(0.0f, textHeight - c.viewHeight);
  EXPECT_NEAR(v.y - shown.y, hidden, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CappedCard,
    ::testing::Values(
        // 10 + 12 + 10 + text + 10 + 50 + 10.
        CardCase{"ShortTextFits", 10, 300, 114, 12}, CardCase{"TextThatJustFits", 38 * 16, 300, 294, 192},
        // 30 lines would need 462 px: the card stops at 300 and the text view takes the rest.
        CardCase{"LongTextCapsAndScrolls", 38 * 30, 300, 300, 198},
        CardCase{"NoMaximumGrows", 38 * 30, -1, 462, 360}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(CappedCard, TheCardShrinksBackWhenItsTextDoes) {
  Build({"", 38 * 30, 300, 0, 0});
  ASSERT_FLOAT_EQ(engine::WorldRect(*card).h, 300);
  content->Find("Label")->GetComponent<engine::Label>()->SetText("short");
  Frames(2);
  EXPECT_FLOAT_EQ(engine::WorldRect(*card).h, 114);
  EXPECT_FLOAT_EQ(engine::WorldRect(*view).h, 12);
}

}  // namespace
