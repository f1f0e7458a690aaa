/*
 * Exercises the roller picker, the multi-choice list and the date pickers on widgets made by the
 * ui builders. A choice in a picker is checked against the data, stored, written to a label
 * outside the picker and reported through events, and entry zero may count as a title rather than
 * an answer. Panels register in a static pointer, so opening one closes the other. Scrolling and
 * layout settle over frames, which is why tests run Frames before reading positions. The date
 * tests check the list contents and how ConfirmPickedDate turns three selections into a date or a
 * popup.
 */
#include "ui/pickers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/ui/widget_fixture.h"
#include "ui/builders.h"
#include "ui/info_popup.h"
#include "ui/scroll_snap.h"

namespace lumora::test {
namespace {

// Entry 0 is the title, and ids equal positions, so a wrong index shows up as wrong data.
std::vector<PickerData> Cities() {
  return {{"Город", "0"}, {"Москва", "1"}, {"Санкт-Петербург", "2"}, {"Мурманск", "3"}, {"Казань", "4"}};
}

class PickerTest : public WidgetFixture {
 protected:
  // Tests with two pickers pass different names to keep their nodes apart. The frames let the new
  // widget lay itself out before it is used.
  PickerDataController& Picker(std::vector<PickerData> data, const std::string& name = "City") {
    auto& p = ui::BuildPicker(scene.Root(), name, std::move(data), ui::DefaultTheme());
    Frames();
    return p;
  }
  // Attaching the label already writes the title into it, and choices are ignored until a label is
  // attached.
  engine::Label& Outside(PickerDataController& p) {
    auto& label = scene.Root().CreateChild("Outside").AddComponent<engine::Label>();
    p.SetOutSideText(&label);
    return label;
  }
  struct Counts {
    int correct = 0, title = 0, changed = 0, textSet = 0;
  };
  // The listeners hold c by reference, so it must live as long as choices can still be made on p.
  void Count(PickerDataController& p, Counts& c) {
    p.OnChousenCorrect.Listen([&c] { ++c.correct; });
    p.OnChousenTitle.Listen([&c] { ++c.title; });
    p.OnChanged.Listen([&c] { ++c.changed; });
    p.OnTextSet.Listen([&c] { ++c.textSet; });
  }
};

struct ChoiceCase {
  const char* name;
  bool useTitle;
  int index;
  int correct, title;
  bool gray;
};

class PickerChoice : public PickerTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(PickerChoice, ReportsTheKindOfChoice) {
  const auto& c = GetParam();
  auto& p = Picker(Cities());
  // Set before the label is attached and before the choice, because both depend on whether entry 0
  // is a title.
  p.useTitleOnZeroIndex = c.useTitle;
  auto& label = Outside(p);
  Counts counts;
  // Listening starts after the label is attached, so the title written at that moment is not
  // counted.
  Count(p, counts);
  p.SetByIndex(c.index);
  EXPECT_EQ(label.GetText(), Cities()[static_cast<size_t>(c.index)].Text);
  EXPECT_EQ(label.GetColor(), c.gray ? p.grayColor : p.darkColor);
  EXPECT_EQ(p.selectedData, Cities()[static_cast<size_t>(c.index)]);
  // A choice counts as either correct or title, not both, while OnChanged and OnTextSet are raised
  // once for either kind.
  EXPECT_EQ(counts.correct, c.correct);
  EXPECT_EQ(counts.title, c.title);
  EXPECT_EQ(counts.changed, 1);
  EXPECT_EQ(counts.textSet, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PickerChoice,
                         ::testing::Values(ChoiceCase{"TitleItem", true, 0, 0, 1, true},
                                           ChoiceCase{"RealItem", true, 2, 1, 0, false},
                                           ChoiceCase{"NoTitleFirstItem", false, 0, 1, 0, false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(PickerTest, OutsideLabelStartsWithTheTitleInGray) {
  auto& p = Picker(Cities());
  auto& label = Outside(p);
  EXPECT_EQ(label.GetText(), "Город");
  EXPECT_EQ(label.GetColor(), p.grayColor);
}

TEST_F(PickerTest, ChoicesWithoutALabelOrOutOfRangeAreIgnored) {
  auto& p = Picker(Cities());
  Counts counts;
  Count(p, counts);
  // The choice is dropped, not kept for later: after a label is attached SelectedIndex is still
  // -1.
  p.SetByIndex(1);  // no outside label yet
  Outside(p);
  p.SetByIndex(-1);
  // One past the end, since five entries have indices 0 to 4.
  p.SetByIndex(5);
  EXPECT_EQ(counts.changed, 0);
  EXPECT_EQ(p.SelectedIndex(), -1);
}

TEST_F(PickerTest, ShowStartsAtItsStartPositionAndFindLineIgnoresCase) {
  auto& p = Picker(Cities());
  Outside(p);
  // Show reads this, so it has to be set first. The 30 frames that follow give the roller time to
  // reach the line and settle.
  p.startWithPos = 2;
  p.Show();
  Frames(30);
  EXPECT_EQ(p.SelectedIndex(), 2);
  // Part of the text is enough, and the case folding has to handle Cyrillic, not just ASCII: this
  // finds "Мурманск" at index 3. A text without a match leaves the roller where it was.
  p.FindLineByText("МУР");
  Frames(30);
  EXPECT_EQ(p.SelectedIndex(), 3);
  p.FindLineByText("нет такого");
  Frames(30);
  EXPECT_EQ(p.SelectedIndex(), 3);
}

// A choice too long for one line makes its line taller, whole; every line, the tall one and those
// after it, still comes to rest in the centre and is the one chosen.
TEST_F(PickerTest, ALongChoiceGrowsItsLineAndStillComesToTheCentre) {
  std::string longText;
  for (int i = 0; i < 3; ++i) longText += "очень длинная тема ";
  // One long entry stands in the middle and one at the end, so there are ordinary lines both
  // before and after a tall one.
  auto& p = Picker({{"Тема", "0"}, {"Оплата", "1"}, {longText, "2"}, {"Призы", "3"}, {longText, "4"}});
  Outside(p);
  p.Show();
  Frames(30);
  const float itemHeight = ui::DefaultTheme().pickerItemHeight;
  ASSERT_EQ(p.lines.size(), 5u);
  EXPECT_FLOAT_EQ(engine::WorldRect(*p.lines[1]).h, itemHeight);
  const engine::Rect tall = engine::WorldRect(*p.lines[2]);
  EXPECT_GT(tall.h, itemHeight);
  engine::Node& text = *p.lines[2]->Find("Text");
  const engine::Rect box = engine::WorldRect(text);
  // The label's preferred height at its real width must fit its box; the two checks after this one
  // keep that box inside the line. The 0.01 allows for float rounding.
  EXPECT_LE(text.GetComponent<engine::Label>()->PreferredHeight(box.w), box.h + 0.01f) << "the choice is cut";
  EXPECT_GE(box.y, tall.y);
  EXPECT_LE(box.y + box.h, tall.y + tall.h + 0.01f);
  const engine::Rect roller = engine::WorldRect(p.rooler->scroll->GetNode());
  // Visits the tall lines, then jumps from the last line back to the first, so scrolling is tried
  // in both directions.
  for (int i : {2, 3, 4, 0, 1}) {
    p.rooler->SetPosbyIndex(i);
    Frames(30);
    const engine::Rect line = engine::WorldRect(*p.lines[static_cast<size_t>(i)]);
    EXPECT_NEAR(line.y + line.h / 2, roller.y + roller.h / 2, 1.0f) << "line " << i;
    // The index has to come from the real positions of the lines. Dividing the scroll offset by
    // one fixed line height would go wrong from the tall line onwards.
    EXPECT_EQ(p.rooler->IndexUnderCenter(), i);
    EXPECT_EQ(p.SelectedIndex(), i);
  }
}

TEST_F(PickerTest, NewDataReplacesTheLinesAtOnce) {
  auto& p = Picker(Cities());
  p.panelController->Show();
  Frames();
  ASSERT_EQ(p.lines.size(), 5u);
  auto* content = p.conteiner;
  // The list of lines is replaced within the call, while the child count is checked after a frame,
  // by which time the old nodes must have left the container.
  p.AddNewData({{"Год", "0"}, {"1990", "1990"}});
  EXPECT_EQ(p.lines.size(), 2u);
  Frames();
  EXPECT_EQ(content->ChildCount(), 2u);
  EXPECT_EQ(p.rooler->ItemCount(), 2u);
  // Empty data is valid and must remove the old lines rather than leave them in place.
  p.AddNewData({});
  EXPECT_TRUE(p.lines.empty());
  Frames();
  EXPECT_EQ(content->ChildCount(), 0u);
}

TEST_F(PickerTest, ShowingASecondPanelHidesTheFirst) {
  auto& a = Picker(Cities(), "A");
  auto& b = Picker(Cities(), "B");
  int hidden = 0;
  a.panelController->showEvents.OnHide.Listen([&] { ++hidden; });
  a.Show();
  EXPECT_EQ(PickerPanelController::CurOpenedPanelInstence, a.panelController);
  b.Show();
  EXPECT_EQ(PickerPanelController::CurOpenedPanelInstence, b.panelController);
  // The flag and the OnHide event change at once, but the node stays active while the panel slides
  // away. Its inactive state is therefore checked after the frames below.
  EXPECT_FALSE(a.panelController->IsShowed);
  EXPECT_EQ(hidden, 1);
  Frames(30);
  EXPECT_FALSE(a.panelController->GetNode().ActiveSelf());
  EXPECT_TRUE(b.panelController->GetNode().ActiveSelf());
  EXPECT_NEAR(b.panelController->GetNode().Rect().anchoredPosition.y, b.panelController->showY, 1e-3);
}

TEST_F(PickerTest, PickerButtonOpensThePickerAndReplacesTexts) {
  auto& p = Picker(Cities());
  auto& holder = scene.Root().CreateChild("Form");
  holder.SetActive(false);  // the button's parts are set before it is created
  auto& btn = ui::BuildPickerButton(holder, "CityBtn", p, ui::DefaultTheme());
  auto& replacer = btn.GetNode().Find("Text")->AddComponent<TextReplacer>();
  // The key is in lower case while the picker's title is "Город", so the match has to ignore case.
  replacer.pairs = {{"город", "Выберите город"}};
  // Assigned while the holder is still inactive, so the very first text the button shows is
  // already the replaced one.
  btn.Replacer = &replacer;
  holder.SetActive(true);
  EXPECT_EQ(btn.Text->GetText(), "Выберите город");
  Frames();
  std::string reason;
  ASSERT_TRUE(events.Tap(btn.GetNode(), &reason)) << reason;
  EXPECT_TRUE(p.panelController->IsShowed);
  EXPECT_EQ(Taps(), 0);  // the picker button gives no tap sound of its own
}

// ---------------------------------------------------------------- multi-choice

std::vector<PickerData> Hobbies() {
  // There is no title here, so entry 0 is a real choice. Seven entries leave two beyond the limit
  // of five, and the third is long enough to be cut.
  return {{"Футбол", "1"}, {"Шахматы", "2"}, {"Программирование", "3"}, {"Кино", "4"},
          {"Музыка", "5"}, {"Танцы", "6"},   {"Рыбалка", "7"}};
}

class MultiSelectTest : public WidgetFixture {
 protected:
  void SetUp() override {
    list = &ui::BuildMultiSelect(scene.Root(), "Hobby", Hobbies(), ui::DefaultTheme());
    label = &scene.Root().CreateChild("Outside").AddComponent<engine::Label>();
    list->SetOutSideText(label);
    Frames();
  }
  std::string Counter() { return list->selectedAmountField->GetText(); }
  MultiSelectPanel* list = nullptr;
  engine::Label* label = nullptr;
};

TEST_F(MultiSelectTest, CounterStartsAtZero) {
  EXPECT_EQ(Counter(), "Выбрано 0 из 5");
  // The label shows the first entry's text although nothing is chosen; the counter is what tells
  // the real state.
  EXPECT_EQ(label->GetText(), "Футбол");
  EXPECT_EQ(list->addedItems.size(), 7u);
}

TEST_F(MultiSelectTest, ASixthItemIsTurnedOffAgainAtOnce) {
  for (int i = 0; i < 5; ++i) list->SetByIndex(i);
  EXPECT_EQ(Counter(), "Выбрано 5 из 5");
  // The sixth is refused. The toggle, its isSelected mark and the stored data must agree
  // afterwards, or the list would show a tick for something that is not sent.
  list->SetByIndex(5);
  EXPECT_FALSE(list->addedItems[5]->IsOn());
  EXPECT_FALSE(list->addedItems[5]->isSelected);
  EXPECT_EQ(list->selectedData.size(), 5u);
  EXPECT_EQ(Counter(), "Выбрано 5 из 5");
  EXPECT_EQ(list->SelectedIds(), "1,2,3,4,5");
  // Freeing a place lets another in, at the end of the order.
  list->addedItems[1]->SetOn(false);
  list->SetByIndex(6);
  // Ids follow the order of choosing: removing "2" from 1,2,3,4,5 closes the gap and "7" goes to
  // the end.
  EXPECT_EQ(list->SelectedIds(), "1,3,4,5,7");
}

TEST_F(MultiSelectTest, ClosingTheListShowsTheChoicesCutToTenCharacters) {
  list->SetByIndex(2);  // "Программирование": 16 characters
  list->SetByIndex(0);
  list->Show();
  list->PanelController()->Hide();
  // Hiding the panel is what writes the label. The cut counts characters, not bytes: "Программир"
  // is ten characters but twenty bytes in UTF-8. The order is that of choosing, so index 2 comes
  // before index 0.
  EXPECT_EQ(label->GetText(), "Программир, Футбол");
  EXPECT_EQ(list->SelectedTexts(), "Программир, Футбол");
}

TEST_F(MultiSelectTest, TogglingByTapFollowsTheSameRules) {
  list->Show();
  Frames(30);
  std::string reason;
  ASSERT_TRUE(events.Tap(list->addedItems[3]->GetNode(), &reason)) << reason;
  EXPECT_EQ(list->SelectedIds(), "4");
  // A second tap on the same item takes it out again, so taps alternate between adding and
  // removing.
  ASSERT_TRUE(events.Tap(list->addedItems[3]->GetNode(), &reason)) << reason;
  EXPECT_EQ(list->SelectedIds(), "");
  EXPECT_EQ(Counter(), "Выбрано 0 из 5");
}

TEST_F(MultiSelectTest, PreselectionByIdsKeepsTheirOrderAndSkipsUnknownOnes) {
  // The result follows the order of the string, not of the list. The empty part between the commas
  // and the unknown 99 are passed over without stopping the rest.
  list->SetByIds("7,,99,2");
  EXPECT_EQ(list->SelectedIds(), "7,2");
  list->SetByIndex(-1);
  list->SetByIndex(100);
  EXPECT_EQ(list->SelectedIds(), "7,2");
  list->Reset();
  EXPECT_EQ(list->SelectedIds(), "");
  EXPECT_EQ(Counter(), "Выбрано 0 из 5");
}

TEST_F(MultiSelectTest, AnEmptyListShowsNothingChosen) {
  list->AddNewData({});
  EXPECT_TRUE(list->addedItems.empty());
  EXPECT_EQ(Counter(), "Выбрано 0 из 5");
  list->SetByIndex(0);
  // Calls the hide step directly, without a panel animation. The label still held a text from the
  // old list, and with nothing chosen it must become empty.
  list->OnHide();
  EXPECT_EQ(label->GetText(), "");
  Frames();
  EXPECT_EQ(list->conteiner->ChildCount(), 0u);
}

// ---------------------------------------------------------------- dates

TEST(DatePickerContents, TitlesThenValues) {
  auto days = DayPickerData();
  // The title plus 31 days, so an index equals its day number.
  ASSERT_EQ(days.size(), 32u);
  EXPECT_EQ(days[0].Text, "День");
  EXPECT_EQ(days[1].Text, "01");
  EXPECT_EQ(days[31].Text, "31");
  auto months = MonthPickerData();
  ASSERT_EQ(months.size(), 13u);
  EXPECT_EQ(months[0].Text, "Месяц");
  // Months show their names and send their numbers.
  const char* names[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                         "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
  for (int m = 1; m <= 12; ++m) {
    EXPECT_EQ(months[m].Text, names[m - 1]);
    // The index equals the month number, and the id is that number in two digits, such as "05" for
    // May.
    EXPECT_EQ(months[m].id, fmt::format("{:02}", m));
  }
  auto years = YearPickerData();
  // The title plus the years 1951 to 2019, so index i stands for 1950 + i.
  ASSERT_EQ(years.size(), 70u);
  EXPECT_EQ(years[0].Text, "Год");
  EXPECT_EQ(years[1].Text, "1951");
  EXPECT_EQ(years[69].Text, "2019");
}

struct DateCase {
  const char* name;
  int day, month, yearIndex;  // indices into the pickers (0: title)
  bool ok;
  const char* popupTitle;
};

class DateCheck : public WidgetFixture, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateCheck, RefusesImpossibleDatesWithAPopup) {
  const auto& c = GetParam();
  auto& popups = scene.Root().CreateChild("Popups");
  // Refusals are shown through the info popup, which has to exist in the scene; without one, Show
  // does nothing and the isOpened check would fail.
  ui::BuildInfoPopup(popups, ui::DefaultTheme());
  auto make = [&](const char* name, std::vector<PickerData> data, int index) -> PickerDataController& {
    auto& p = ui::BuildPicker(scene.Root(), name, std::move(data), ui::DefaultTheme());
    // The label is needed even though no test reads it: without one, SetByIndex would be ignored
    // and the picker would keep no selection.
    p.SetOutSideText(&scene.Root().CreateChild(std::string(name) + "Label").AddComponent<engine::Label>());
    p.SetByIndex(index);
    return p;
  };
  auto& d = make("D", DayPickerData(), c.day);
  auto& m = make("M", MonthPickerData(), c.month);
  auto& y = make("Y", YearPickerData(), c.yearIndex);
  auto date = ConfirmPickedDate(d, m, y);
  EXPECT_EQ(date.has_value(), c.ok);
  EXPECT_EQ(InfoPopup::isOpened, !c.ok);
  if (!c.ok) {
    // The title tells the two refusals apart: one for a part left on its title entry, the other
    // for a complete date that does not exist, such as 31 April.
    EXPECT_EQ(InfoPopup::CurPopupData.title, c.popupTitle);
  }
  if (date) {
    EXPECT_EQ(date->day, c.day);
    EXPECT_EQ(date->month, c.month);
    // Index 1 gives 1951, the first year in the list.
    EXPECT_EQ(date->year, 1950 + c.yearIndex);
  }
}

// Year index 50 is 2000 (a leap year), 51 is 2001.
INSTANTIATE_TEST_SUITE_P(Dates, DateCheck,
                         ::testing::Values(DateCase{"Feb31", 31, 2, 50, false, "Неверная дата"},
                                           DateCase{"Feb29CommonYear", 29, 2, 51, false, "Неверная дата"},
                                           DateCase{"Feb29LeapYear", 29, 2, 50, true, ""},
                                           DateCase{"Apr31", 31, 4, 40, false, "Неверная дата"},
                                           DateCase{"Dec31", 31, 12, 1, true, ""},
                                           DateCase{"DayTitle", 0, 5, 40, false, "Дата рождения"},
                                           DateCase{"YearTitle", 12, 5, 0, false, "Дата рождения"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(RealDates, CenturyRules) {
  // 2000 is a leap year because it divides by 400, 1900 is not because it divides by 100 but not
  // by 400, and 1996 follows the plain rule of four.
  EXPECT_TRUE(IsRealDate(29, 2, 2000));
  EXPECT_FALSE(IsRealDate(29, 2, 1900));
  EXPECT_TRUE(IsRealDate(29, 2, 1996));
  // Day 0 and month 13 lie just outside the valid ranges and must be refused rather than wrapped
  // into a neighbouring month or year.
  EXPECT_FALSE(IsRealDate(0, 1, 1996));
  EXPECT_FALSE(IsRealDate(1, 13, 1996));
}

}  // namespace
}  // namespace lumora::test
