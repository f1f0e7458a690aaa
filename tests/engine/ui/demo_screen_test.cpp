/*
 * Builds a small screen from engine widgets, renders it and judges the result by sampling pixels.
 * SetUp finds the renderer and real fonts or skips the test, Build puts the node tree together,
 * and Draw runs a frame, paints the tree and returns the pixels. The test draws the same scene
 * three times: as built, with the list scrolled to its end, and after typing into the field. The
 * sample points follow from the rectangles given in Build, so moving a widget means moving its
 * points.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::Color;
using engine::HAlign;
using engine::VAlign;

constexpr Color kBackground{245, 240, 230, 255};
constexpr Color kButton{40, 120, 220, 255};
constexpr Color kField{255, 255, 255, 255};

// Compares red, green and blue separately, with tol inclusive, and ignores alpha.
bool Near(Color a, Color b, int tol = 6) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// A small screen drawn by the real SDL renderer, headless: a title, a scroll list of labels in a
// vertical layout, a button and an input field.
class DemoScreen : public uitest::UiFixture {
 protected:
  void SetUp() override {
    auto& h = rendertest::SharedHeadless();
    // A skip in SetUp keeps the test body from running, so renderer isn't used while it is still
    // null.
    if (!h.window || !h.fonts || !h.fonts->HasFonts()) GTEST_SKIP() << "no headless window or fonts";
    engine::SetUiTextMeasurer(h.fonts.get());
    renderer = &h.window->GetRenderer();
  }

  engine::Label& Text(engine::Node& parent, const std::string& name, const std::string& text, float size) {
    auto& n = parent.CreateChild(name);
    auto& l = n.AddComponent<engine::Label>(text, size, Color{30, 30, 30, 255});
    return l;
  }

  void Build() {
    auto& bg = scene.Root().CreateChild("Background");
    bg.Rect() = engine::RectTransform::Fill();
    bg.AddComponent<engine::Image>(kBackground);

    auto& title = Box("Title", {40, 40, 640, 70}, &bg);
    auto& tl = title.AddComponent<engine::Label>("<b>Розыгрыши</b> недели", 44, Color{20, 20, 20, 255});
    tl.SetAlignment(HAlign::Center, VAlign::Middle);

    auto& view = Box("List", {40, 140, 640, 600}, &bg);
    view.AddComponent<engine::Image>(Color{255, 255, 255, 255}).SetCornerRadius(16);
    view.AddComponent<engine::RectMask>();
    auto& scroll = view.AddComponent<engine::ScrollRect>();
    scroll.SetHorizontal(false);
    auto& content = view.CreateChild("Content");
    content.Rect().anchorMin = {0, 0};
    content.Rect().anchorMax = {1, 0};
    content.Rect().pivot = {0.5f, 0};
    // The content spans the view's width and hangs from its top with no height of its own. The
    // ContentSizeFitter below gives it the height of its rows, which is what the list scrolls.
    content.Rect().sizeDelta = {0, 0};
    auto& col = content.AddComponent<engine::VerticalLayoutGroup>();
    col.SetPadding({20, 20, 20, 20});
    col.SetSpacing(16);
    col.SetChildForceExpandHeight(false);
    content.AddComponent<engine::ContentSizeFitter>().SetVerticalFit(
        engine::ContentSizeFitter::FitMode::PreferredSize);
    scroll.SetContent(&content);
    for (int i = 0; i < 12; ++i)
      Text(content, "Row" + std::to_string(i),
           "Приз №" + std::to_string(i + 1) + ": длинное описание, которое переносится на следующую строку 🎁",
           28);

    auto& button = Box("Join", {160, 780, 400, 100}, &bg);
    button.AddComponent<engine::Image>(kButton).SetCornerRadius(20);
    button.AddComponent<engine::Button>();
    auto& caption = button.CreateChild("Caption");
    caption.Rect() = engine::RectTransform::Fill();
    auto& cl = caption.AddComponent<engine::Label>("УЧАСТВОВАТЬ", 36, Color{255, 255, 255, 255});
    cl.SetBold(true);
    cl.SetAlignment(HAlign::Center, VAlign::Middle);

    auto& fieldNode = Box("Phone", {40, 920, 640, 90}, &bg);
    fieldNode.AddComponent<engine::Image>(kField).SetBorder(Color{150, 150, 150, 255}, 2);
    field = &fieldNode.AddComponent<engine::InputField>();
    auto& ft = fieldNode.CreateChild("Text");
    ft.Rect() = engine::RectTransform::Fill(20, 0, 20, 0);
    auto& ftl = ft.AddComponent<engine::Label>("", 32, Color{20, 20, 20, 255});
    ftl.SetAlignment(HAlign::Left, VAlign::Middle);
    auto& ph = fieldNode.CreateChild("Placeholder");
    ph.Rect() = engine::RectTransform::Fill(20, 0, 20, 0);
    auto& phl = ph.AddComponent<engine::Label>("Номер телефона", 32, Color{160, 160, 160, 255});
    phl.SetAlignment(HAlign::Left, VAlign::Middle);
    // Text and placeholder fill the same inset area, so the field has to know both: it shows its
    // input in one and hides the other once there is input.
    field->SetTextComponent(&ftl);
    field->SetPlaceholder(&ph);
  }

  engine::DecodedImage Draw(const std::string& path) {
    // Runs a frame first so that changes such as a new scroll position are laid out before
    // painting.
    Frames(1);
    // Clears to black, so a background that isn't painted can't pass for kBackground.
    renderer->BeginFrame({0, 0, 0, 255});
    engine::UiDraw::Draw(scene.Root(), *renderer);
    renderer->EndFrame();
    EXPECT_TRUE(renderer->SaveScreenshot(path));
    engine::DecodedImage img;
    EXPECT_TRUE(renderer->ReadPixels(img));
    return img;
  }

  engine::SdlRenderer* renderer = nullptr;
  engine::InputField* field = nullptr;
  rendertest::TempDir dir;
};

TEST_F(DemoScreen, DrawsLayoutTextAndWidgets) {
  Build();
  auto img = Draw(dir.File("demo.png"));
  if (const char* out = std::getenv("LUMORA_UI_DEMO_PNG")) renderer->SaveScreenshot(out);
  // A failed read or another size ends the test here, before pixels are sampled at fixed
  // coordinates.
  ASSERT_EQ(img.width, 720);
  ASSERT_EQ(img.height, 1280);
  EXPECT_TRUE(Near(rendertest::PixelAt(img, 10, 10), kBackground));
  // 10 px in from both edges is about 14 px from the centre of the 20 px corner arc, so the point
  // is still inside the rounded shape.
  EXPECT_TRUE(Near(rendertest::PixelAt(img, 170, 790), kButton));  // inside the button, off its caption
  EXPECT_TRUE(Near(rendertest::PixelAt(img, 660, 1000), kField));  // inside the field, off its text
  EXPECT_TRUE(Near(rendertest::PixelAt(img, 41, 921), {150, 150, 150, 255}, 40));  // its border

  // Dark text pixels in the first list row; white caption pixels on the button.
  int dark = 0, white = 0;
  // The list starts at (40, 140) with 20 px of padding, so the first row begins at (60, 160). Its
  // text has red 30 and counts as dark against the white panel.
  for (int y = 160; y < 200; ++y)
    for (int x = 60; x < 400; ++x) dark += rendertest::PixelAt(img, x, y).r < 100;
  for (int y = 800; y < 860; ++y)
    for (int x = 200; x < 520; ++x) white += Near(rendertest::PixelAt(img, x, y), {255, 255, 255, 255}, 30);
  EXPECT_GT(dark, 100);
  EXPECT_GT(white, 100);

  // Rows past the list's bottom are clipped: the background shows just below it.
  EXPECT_TRUE(Near(rendertest::PixelAt(img, 300, 750), kBackground));

  // Scrolled to the bottom, the first row is gone from the top of the list.
  auto* scroll = scene.Find("Background/List")->GetComponent<engine::ScrollRect>();
  scroll->SetVerticalNormalizedPosition(0);
  auto scrolled = Draw(dir.File("scrolled.png"));
  int darkAfter = 0;
  for (int y = 160; y < 200; ++y)
    for (int x = 60; x < 400; ++x) darkAfter += rendertest::PixelAt(scrolled, x, y).r < 100;
  // Another row may now fill the same window with dark text, so the count has to differ, not drop.
  EXPECT_NE(darkAfter, dark);

  // Typing replaces the placeholder; the caret sits after the text.
  ASSERT_TRUE(events.TypeText(field->GetNode(), "+7 (916) 555"));
  auto typed = Draw(dir.File("typed.png"));
  if (const char* out = std::getenv("LUMORA_UI_DEMO_PNG"))
    renderer->SaveScreenshot(std::string(out) + ".typed.png");
  // Counts the dark pixels inside the field, typed letters included. The limit of 60 lets the text
  // colour (20) in and keeps the placeholder's (160) out.
  int caret = 0;
  for (int y = 940; y < 990; ++y)
    for (int x = 60; x < 660; ++x) caret += rendertest::PixelAt(typed, x, y).r < 60;
  EXPECT_GT(caret, 50);
  EXPECT_FALSE(scene.Find("Background/Phone/Placeholder")->ActiveSelf());
}

}  // namespace
