/*
 * Builds the real shell and checks the rectangles that come out of layout: popups, sheets, picker
 * panels, bars and page lists. A test shows something, runs frames so that layout settles, then
 * reads world rectangles by node path, with y growing downwards on a canvas 1280 high. Expected
 * sizes come largely from the theme, so they follow changes to it. Cards grow with their content
 * up to a limit, after which the content scrolls, and ExpectStacked is the shared check that their
 * parts neither overlap nor leave the card.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/info_popup_data.h"
#include "tests/ui/widget_fixture.h"
#include "ui/builders.h"
#include "ui/info_popup.h"
#include "ui/menus.h"
#include "ui/pickers.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora::test {
namespace {

using engine::Rect;

float Bottom(const Rect& r) { return r.y + r.h; }

// The ninth character of each group is a space, so the text has words of eight letters and can
// wrap. The letter takes two bytes, so n is a count of characters, not the string's size.
std::string Letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (i % 9 == 8) ? " " : "ж";
  return s;
}

// The shell's popups as the app builds them, text measured at a fixed width a character.
class ShellLayoutTest : public WidgetFixture {
 protected:
  void SetUp() override {
    parts = ui::BuildShell(scene.Root(), theme, {{"Главная", {}}, {"Мои", {}}, {"Монеты", {}}});
    Frames();
  }
  Rect At(const std::string& path) {
    engine::Node* n = scene.Root().Find(path);
    if (!n) {
      // A wrong path is reported by name and yields an empty rectangle, so the test fails with a
      // readable message instead of following a null pointer.
      ADD_FAILURE() << "no node " << path;
      return {};
    }
    return engine::WorldRect(*n);
  }
  engine::ScrollRect& ScrollOf(const std::string& path) {
    // There is no check here, so the path must exist and its node must carry a ScrollRect.
    return *scene.Root().Find(path)->GetComponent<engine::ScrollRect>();
  }

  // A card's parts come one under the other inside it, and it stays on the canvas.
  void ExpectStacked(const std::string& card, const std::vector<std::string>& names) {
    const Rect c = At(card);
    EXPECT_GE(c.y, 0) << card;
    EXPECT_LE(Bottom(c), 1280) << card;
    // The lower edge of what has been placed so far, starting at the card's inner top. Names must
    // therefore be given from top to bottom. Gaps between parts are allowed, overlaps are not.
    float y = c.y + theme.padding;
    for (const auto& p : names) {
      const Rect r = At(card + "/" + p);
      EXPECT_GE(r.y + 0.01f, y) << p << " overlaps what is above it in " << card;
      y = Bottom(r);
    }
    EXPECT_LE(y, Bottom(c) - theme.padding + 0.01f) << "the last part of " << card << " leaves the card";
  }

  const ui::Theme& theme = ui::DefaultTheme();
  ui::ShellParts parts;
};

struct InfoCase {
  const char* name;
  size_t chars;
  float size;
  float maxHeight;  // the card's limit: the size on a 1920-high canvas, 900 for 0, capped by the canvas
  bool scrolls;
};

class InfoPopupCard : public ShellLayoutTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(InfoPopupCard, FollowsItsTextUpToItsSizeThenScrolls) {
  const auto& c = GetParam();
  InfoPopup::Show(InfoPopupData("Заголовок", Letters(c.chars), c.size, "OK", "", "", {}, {}, false, true));
  Frames(2);
  const std::string body = "UI/Popups/InfoPopup/Body";
  // The view is the visible window and Content the whole text inside it, so comparing their
  // heights tells whether there is anything to scroll.
  const Rect card = At(body), view = At(body + "/Text"), text = At(body + "/Text/Content");
  if (c.scrolls) {
    // Sizes are meant for a canvas 1920 high and scale by 1280 / 1920: the default 900 becomes 600
    // and 1300 becomes about 866.7. A size of 5000 would become about 3333, so the canvas limit of
    // 1232 applies instead.
    EXPECT_NEAR(card.h, c.maxHeight, 0.5f);
    EXPECT_GT(text.h, view.h);
  } else {
    EXPECT_LT(card.h, c.maxHeight);
    EXPECT_FLOAT_EQ(view.h, text.h) << "a short text is shown whole";
  }
  ExpectStacked(body, {"Title", "Text", "Buttons"});
  // However long the text is, the button keeps its full height; the text area is what gives way.
  EXPECT_FLOAT_EQ(At(body + "/Buttons/MainBtn").h, theme.buttonHeight);

  // The end of the text can be scrolled to; a new request starts at the top again.
  ScrollOf(body + "/Text").SetVerticalNormalizedPosition(0);
  Frames();
  // Position 0 is the end of the text, where the lower edges of content and view meet.
  EXPECT_NEAR(Bottom(At(body + "/Text/Content")), Bottom(At(body + "/Text")), 0.5f);
  parts.infoPopup->PressMainBtn();
  InfoPopup::Show(InfoPopupData("Ещё", Letters(c.chars), c.size, "OK", "", "", {}, {}, false, true));
  Frames(2);
  EXPECT_NEAR(At(body + "/Text/Content").y, At(body + "/Text").y, 0.01f);
}

// 592 px inside the card: 21 characters of 28 px a line, 33.6 px each.
INSTANTIATE_TEST_SUITE_P(Cases, InfoPopupCard,
                         ::testing::Values(InfoCase{"OneLine", 12, 0, 600, false},
                                           InfoCase{"LongDefaultSize", 3000, 0, 600, true},
                                           InfoCase{"LongWithSize1300", 3000, 1300, 1300.0f * 2 / 3, true},
                                           InfoCase{"SizeBeyondTheCanvas", 6000, 5000, 1232, true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(ShellLayoutTest, TwoButtonsShareTheRowAndOneTakesItAll) {
  const std::string row = "UI/Popups/InfoPopup/Body/Buttons";
  InfoPopup::Show(InfoPopupData("Вопрос", "Продолжить?", 0, "Да", "Нет", "", {}, {}, true, true));
  Frames(2);
  const Rect r = At(row), second = At(row + "/SecondBtn"), main = At(row + "/MainBtn");
  EXPECT_FLOAT_EQ(second.w, main.w);
  // Two equal buttons and one gap fill the row exactly, so each is (row width - spacing) / 2 wide.
  EXPECT_NEAR(second.w + theme.spacing + main.w, r.w, 0.01f);
  EXPECT_GE(main.x, second.x + second.w) << "the buttons overlap";
  parts.infoPopup->PressMainBtn();
  InfoPopup::Show("Сообщение", "Текст");
  Frames(2);
  // The hidden second button must give up both its width and the gap beside it.
  EXPECT_FLOAT_EQ(At(row + "/MainBtn").w, r.w);
}

TEST_F(ShellLayoutTest, InfoPopupPictureSitsBetweenTheTextAndTheButtons) {
  InfoPopup::Show(InfoPopupData("С картинкой", Letters(40), 0, "OK", "", "picture.png", {}, {}, false, true));
  Frames(2);
  ExpectStacked("UI/Popups/InfoPopup/Body", {"Title", "Text", "Picture", "Buttons"});
  // The picture's height is fixed by the theme as half the popup width, so the long or short text
  // around it does not change it.
  EXPECT_FLOAT_EQ(At("UI/Popups/InfoPopup/Body/Picture").h, theme.popupWidth / 2);
}

TEST_F(ShellLayoutTest, MessagePopupCapsAtItsMessageHeight) {
  MessagePopup::Show({"7", "Иван", Letters(8000), 0}, {});
  Frames(2);
  const std::string body = "UI/Popups/MessagePopup/Body";
  // 8000 characters: the most, 2400 on the tall canvas, beyond this one's limit.
  EXPECT_FLOAT_EQ(At(body).h, theme.popupMaxHeight);
  ExpectStacked(body, {"Title", "Text", "Buttons"});
  // The same popup is used again with a short text, so the card must shrink back from its limit
  // rather than keep the earlier height.
  parts.messagePopup->Hide();
  MessagePopup::Show({"7", "Иван", "Привет", 0}, {});
  Frames(2);
  EXPECT_LT(At(body).h, 400);
  ExpectStacked(body, {"Title", "Text", "Buttons"});
}

TEST_F(ShellLayoutTest, SimplePopupFitsItsTextAndStaysOnTheCanvas) {
  // One text that fits and one far too long; the threshold of 1000 below merely tells the two
  // apart.
  for (size_t chars : {20u, 5000u}) {
    auto& popup =
        BuildSimplePopup(*parts.popups, PopupBase::PopupType::Help, "Помощь", Letters(chars), theme);
    popup.Show();
    Frames(2);
    const std::string body = "UI/Popups/HelpPopup/Body";
    ExpectStacked(body, {"Title", "Text", "CloseBtn"});
    if (chars > 1000) {
      EXPECT_FLOAT_EQ(At(body).h, theme.popupMaxHeight);
    }
    EXPECT_FLOAT_EQ(At(body + "/CloseBtn").h, theme.buttonHeight);
    // The next round builds a popup under the same path. The old one has to be gone by then, or
    // the lookup could find it and measure the wrong card.
    popup.GetNode().Destroy();
    Frames();
  }
}

TEST_F(ShellLayoutTest, SubMenuSheetFitsItsButtonsAtTheBottom) {
  SubMenuController::ShowMenu({{"a", "Изменить", {}}, {"b", "Удалить", {}}});
  Frames(2);
  const Rect two = At("UI/SubMenu/Sheet");
  EXPECT_FLOAT_EQ(Bottom(two), 1280);
  // Called with the first menu still open, so the new buttons must replace the old ones, not join
  // them.
  SubMenuController::ShowMenu({{"a", "Изменить", {}}, {"b", "Удалить", {}}, {"c", "Пожаловаться", {}}});
  Frames(2);
  const Rect three = At("UI/SubMenu/Sheet");
  // One more entry adds exactly one button and one gap; the padding is counted once in both sheets
  // and cancels out.
  EXPECT_NEAR(three.h - two.h, theme.buttonHeight + theme.spacing, 0.01f);
  ExpectStacked("UI/SubMenu/Sheet", {"Buttons"});
}

// A caption too long for one line makes its button taller, whole; the others keep one height.
TEST_F(ShellLayoutTest, SubMenuButtonGrowsWithAWrappedCaption) {
  const std::string longCaption = Letters(120);
  SubMenuController::ShowMenu({{"a", "Изменить", {}}, {"b", longCaption, {}}, {"c", "Удалить", {}}});
  Frames(2);
  const std::string buttons = "UI/SubMenu/Sheet/Buttons/";
  EXPECT_FLOAT_EQ(At(buttons + "Изменить").h, theme.buttonHeight);
  EXPECT_FLOAT_EQ(At(buttons + "Удалить").h, theme.buttonHeight);
  // Buttons are named after their captions, so the caption itself is part of the path.
  const Rect grown = At(buttons + longCaption);
  EXPECT_GT(grown.h, theme.buttonHeight);
  EXPECT_FLOAT_EQ(grown.w, At(buttons + "Изменить").w) << "a long caption took more of the width";
  auto* label = scene.Root().Find(buttons + longCaption + "/Text")->GetComponent<engine::Label>();
  const Rect text = At(buttons + longCaption + "/Text");
  // The caption's preferred height at its real width must fit its box, and the checks below keep
  // that box inside the button.
  EXPECT_LE(label->PreferredHeight(text.w), text.h + 0.01f) << "the caption is cut";
  EXPECT_GE(text.y, grown.y);
  EXPECT_LE(Bottom(text), Bottom(grown) + 0.01f);
  // The sheet stays on the bottom edge, so the extra height pushes its top upwards.
  EXPECT_FLOAT_EQ(Bottom(At("UI/SubMenu/Sheet")), 1280);
  ExpectStacked("UI/SubMenu/Sheet", {"Buttons"});
}

TEST_F(ShellLayoutTest, PickerPanelHidesWhollyAndShowsItsRollerAndButton) {
  auto& picker = ui::BuildPicker(*parts.popups, "Day", DayPickerData(), theme);
  Frames(2);
  const Rect hidden = At("UI/Popups/DayPanel");
  // The top edge itself lies at or below the bottom of the canvas, so no strip of the closed panel
  // shows.
  EXPECT_GE(hidden.y, 1280) << "the closed panel peeks over the bottom edge";
  picker.Show();
  // Enough frames for the panel to slide in; measured earlier, it would still be on its way.
  Frames(40);
  // The centre line is left out because it lies over the roller on purpose, and the stacking check
  // would report it as an overlap.
  ExpectStacked("UI/Popups/DayPanel", {"Roller", "DoneBtn"});
  EXPECT_FLOAT_EQ(Bottom(At("UI/Popups/DayPanel")), 1280);
  EXPECT_FLOAT_EQ(At("UI/Popups/DayPanel/Roller").h, theme.pickerViewHeight);
  // The centre line is under the middle of the roller.
  const Rect roller = At("UI/Popups/DayPanel/Roller"), centre = At("UI/Popups/DayPanel/Centre");
  EXPECT_NEAR(centre.y + centre.h / 2, roller.y + roller.h / 2, 0.01f);
}

TEST_F(ShellLayoutTest, MultiSelectPanelFitsAShortListAndScrollsALongOne) {
  std::vector<PickerData> few{{"Спорт", "1"}, {"Музыка", "2"}};
  std::vector<PickerData> many;
  for (int i = 0; i < 30; ++i) many.push_back({"Хобби " + std::to_string(i), std::to_string(i + 1)});
  auto& shortList = ui::BuildMultiSelect(*parts.popups, "Few", few, theme);
  auto& longList = ui::BuildMultiSelect(*parts.popups, "Many", many, theme);
  shortList.Show();
  Frames(40);
  // Read before the long list opens, because opening a second panel hides this one.
  const Rect fewRect = At("UI/Popups/FewPanel");
  EXPECT_LT(fewRect.h, 1280 * 0.6f);
  // View and content of equal height mean the short list is shown whole, with nothing to scroll.
  EXPECT_FLOAT_EQ(At("UI/Popups/FewPanel/Scroll").h, At("UI/Popups/FewPanel/Scroll/Content").h);
  ExpectStacked("UI/Popups/FewPanel", {"Counter", "Scroll", "DoneBtn"});
  longList.Show();
  Frames(40);
  // The panel stops at 60% of the canvas height, 768 here, and the thirty entries scroll inside
  // it.
  EXPECT_FLOAT_EQ(At("UI/Popups/ManyPanel").h, 1280 * 0.6f);
  EXPECT_GT(At("UI/Popups/ManyPanel/Scroll/Content").h, At("UI/Popups/ManyPanel/Scroll").h);
  ExpectStacked("UI/Popups/ManyPanel", {"Counter", "Scroll", "DoneBtn"});
}

TEST_F(ShellLayoutTest, TopPanelTitleIsCentredBetweenTheButtonAndTheLiveMarker) {
  const Rect title = At("UI/TopPanel/Content/Title"), menu = At("UI/TopPanel/Content/MenuBtn");
  // 360 is the middle of a canvas 720 wide: the title is centred on the screen, not in the space
  // its neighbours happen to leave.
  EXPECT_NEAR(title.x + title.w / 2, 360, 0.01f);
  EXPECT_GE(title.x, menu.x + menu.w);
  // The marker is switched on to take its place in the bar; the title must stop before it begins.
  parts.topPanel->LiveStream->SetActive(true);
  Frames();
  EXPECT_LE(title.x + title.w, At("UI/TopPanel/Content/Live").x);
}

TEST_F(ShellLayoutTest, BottomMenuItemsAreEqualAndSideMenuStartsWithTheAccount) {
  const Rect a = At("UI/BottomMenu/Content/Item0"), c = At("UI/BottomMenu/Content/Item2");
  EXPECT_FLOAT_EQ(a.w, c.w);
  EXPECT_NEAR(Bottom(a), 1280 - theme.spacing, 0.01f);
  parts.sideMenu->Show();
  Frames();
  engine::Node* items = scene.Root().Find("UI/SideMenu/Panel/Items");
  ASSERT_NE(items, nullptr);
  ASSERT_GE(items->Children().size(), 2u);
  EXPECT_EQ(items->Children().front()->Name(), "Header");
  EXPECT_EQ(items->Children()[1]->Name(), "Личный кабинет");
  EXPECT_EQ(items->Children().back()->Name(), "Выйти");
  // The first entry starts below the top panel's height, so the bar cannot cover it.
  EXPECT_GE(At("UI/SideMenu/Panel/Items/Личный кабинет").y, theme.topPanelHeight);
  // The entries between the account and the last one are not named; the check accepts the gap they
  // fill.
  ExpectStacked("UI/SideMenu/Panel/Items", {"Header", "Личный кабинет", "Выйти"});
}

TEST_F(ShellLayoutTest, PageListEndsClearOfTheBottomMenu) {
  auto& page = ui::BuildTitledPage(*parts.pages, PageBase::ScreenType::Winners, "Победители", theme);
  engine::Node* content = page.GetNode().Find("Scroll/Content");
  // Twelve cards of 200 make at least 2400, well over the canvas height, so the list has to scroll
  // to reach the last one.
  for (int i = 0; i < 12; ++i) ui::SetLayoutSize(content->CreateChild("Card" + std::to_string(i)), -1, 200);
  Frames(2);
  auto& scroll = *page.GetNode().Find("Scroll")->GetComponent<engine::ScrollRect>();
  // Scrolls to the end, where the last card is as high as it can get. Padding that is too small
  // would leave it behind the bottom menu.
  scroll.SetVerticalNormalizedPosition(0);
  Frames();
  const Rect last = At("UI/Pages/WinnersPage/Scroll/Content/Card11");
  EXPECT_LE(Bottom(last), At("UI/BottomMenu").y);
  // ...and with no more gap than the list's padding.
  EXPECT_LE(At("UI/BottomMenu").y - Bottom(last), theme.padding + 0.01f);
}

TEST_F(ShellLayoutTest, LoadingIndicatorCentresItsDotsAndStaysOutOfAColumn) {
  auto& column = ui::AddColumn(*parts.pages, "Column", theme);
  column.Rect().sizeDelta.x = 60;  // narrower than the dots
  ui::SetLayoutSize(column.CreateChild("Row"), -1, 100);
  engine::Node& indicator = ui::BuildLoadingIndicator(column, theme);
  Frames(2);
  // The indicator covers the whole column rather than taking a row below the existing one, so
  // showing it does not move the content.
  EXPECT_EQ(engine::WorldRect(indicator), engine::WorldRect(column));
  const Rect middle = engine::WorldRect(*indicator.Find("Dots/Dot1"));
  const Rect whole = engine::WorldRect(indicator);
  // The dots are wider than the column, so lining them up from its left edge would push the middle
  // one off centre.
  EXPECT_NEAR(middle.x + middle.w / 2, whole.x + whole.w / 2, 0.01f);
  EXPECT_NEAR(middle.y + middle.h / 2, whole.y + whole.h / 2, 0.01f);
}

}  // namespace
}  // namespace lumora::test
