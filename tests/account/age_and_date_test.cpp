// The age question and the personal data step: calendar-year age, impossible dates, and what
// the step sends.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "account/age_popup.h"
#include "account/login_request.h"
#include "account/registration_sub_page.h"
#include "core/timestamp.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "tests/core/request_fixture.h"
#include "ui/pickers.h"

namespace lumora::test {
namespace {

// ---------------------------------------------------------------- calendar years

struct AgeCase {
  const char* name;
  int y, m, d;     // birth date
  int ty, tm, td;  // today
  bool adult;
};

// Every row of the table below runs as a separate test, so one wrong boundary fails under its own
// name and leaves the other rows running.
class AgeBoundaryTest : public ::testing::TestWithParam<AgeCase> {};

// The birth date goes in as three numbers and today as a DateTime, so the result depends on the
// row and not on the machine's date.
TEST_P(AgeBoundaryTest, EighteenCalendarYearsNotAfterToday) {
  const auto& c = GetParam();
  EXPECT_EQ(AgePopup::IsAdult(c.y, c.m, c.d, DateTime::FromCivil(c.ty, c.tm, c.td)), c.adult);
}

// Eighteen years after a leap year is not a leap year, so a birth on 29 February has no matching
// day when the person comes of age. The rows settle on the 28th: born 2004-02-29, the person is
// adult on 2022-02-28 and not yet on 2022-02-27.
INSTANTIATE_TEST_SUITE_P(
    Dates, AgeBoundaryTest,
    ::testing::Values(
        AgeCase{"EighteenthBirthdayToday", 2006, 5, 20, 2024, 5, 20, true},
        AgeCase{"EighteenthBirthdayTomorrow", 2006, 5, 21, 2024, 5, 20, false},
        // 6570 days after 2006-05-20 is 2024-05-15: five leap days short of 18 years.
        AgeCase{"SixThousandFiveHundredSeventyDaysIsNotEnough", 2006, 5, 20, 2024, 5, 15, false},
        AgeCase{"LeapDayBirthInACommonYear", 2006, 2, 28, 2024, 2, 27, false},
        AgeCase{"BornOnALeapDayComesOfAgeOnTheLastDayOfFebruary", 2004, 2, 29, 2022, 2, 28, true},
        AgeCase{"BornOnALeapDayTheDayBefore", 2004, 2, 29, 2022, 2, 27, false},
        AgeCase{"BornOnALeapDayInALeapYear", 2000, 2, 29, 2018, 2, 28, true},
        AgeCase{"LongAgo", 1951, 1, 1, 2024, 1, 1, true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---------------------------------------------------------------- pickers in a scene

class DateFixture : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    // 2024-05-20 12:00 UTC
    clock.SetUnix(Timestamp::ConvertToUnixTimestamp(DateTime::FromCivil(2024, 5, 20, 12)));
    // The tests expect midnight UTC as whole seconds, so the zone is pinned for code that works in
    // local time. tzset makes the C library read TZ again; without it an earlier zone could stay
    // in effect.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // Builds a picker with the label that shows its choice outside the list. The scene's node owns
  // the picker, so the reference is good as long as the node lives.
  PickerDataController& Picker(const std::string& name, std::vector<PickerData> data) {
    auto& node = scene->Root().CreateChild(name);
    auto& picker = node.AddComponent<PickerDataController>();
    picker.data = std::move(data);
    picker.SetOutSideText(&node.CreateChild("Outside").AddComponent<engine::Label>());
    return picker;
  }
  // Chooses the item whose text is `text`.
  static void Choose(PickerDataController& p, const std::string& text) {
    // The first match wins. Item 0 is the placeholder and matches by its text alone: "05" finds
    // May by id and "Месяц" finds item 0, but the placeholder's own id "0" selects nothing.
    // Without a match the test fails and the picker keeps its choice.
    for (size_t i = 0; i < p.data.size(); ++i)
      // Months show names: their items are found by the number they send too.
      if (p.data[i].Text == text || (i > 0 && p.data[i].id == text)) {
        p.SetByIndex(static_cast<int>(i));
        return;
      }
    ADD_FAILURE() << "no item " << text;
  }
};

class AgePopupTest : public DateFixture {
 protected:
  void SetUp() override {
    DateFixture::SetUp();
    auto& node = scene->Root().CreateChild("AgePopup");
    popup = &node.AddComponent<AgePopup>();
    day = &Picker("Day", DayPickerData());
    month = &Picker("Month", MonthPickerData());
    year = &Picker("Year", YearPickerData());
    btn = &node.CreateChild("Btn").AddComponent<engine::Button>();
    popup->pickerD = day;
    popup->pickerM = month;
    popup->pickerY = year;
    popup->btn = btn;
    // Listen comes last, when the three pickers and the button it works with are already assigned.
    popup->Listen();
  }
  // Takes day, month, year in that order. Dates that do not exist can be picked too, since the
  // three lists know nothing of one another here.
  void Pick(const char* d, const char* m, const char* y) {
    Choose(*day, d);
    Choose(*month, m);
    Choose(*year, y);
  }
  AgePopup* popup = nullptr;
  PickerDataController *day = nullptr, *month = nullptr, *year = nullptr;
  engine::Button* btn = nullptr;
};

TEST_F(AgePopupTest, TheButtonWaitsForAllThreeChoices) {
  EXPECT_FALSE(btn->IsInteractable());
  Choose(*day, "20");
  Choose(*month, "05");
  EXPECT_FALSE(btn->IsInteractable());
  Choose(*year, "1990");
  EXPECT_TRUE(btn->IsInteractable());
  // Going back to the placeholder undoes a choice, so the button has to follow changes in both
  // directions and not just count the first three.
  Choose(*month, "Месяц");
  EXPECT_FALSE(btn->IsInteractable());
}

TEST_F(AgePopupTest, AnAnswerIsStoredOnceAndThanked) {
  EXPECT_TRUE(AgePopup::CanShowPopup());
  EXPECT_FALSE(AgePopup::CanShowAllContent());
  Pick("20", "05", "1990");
  popup->CheckAge();
  EXPECT_TRUE(AgePopup::CanShowAllContent());
  EXPECT_FALSE(AgePopup::CanShowPopup());
  EXPECT_FALSE(popup->GetNode().ActiveSelf());
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Спасибо");
  EXPECT_EQ(shell.popups[0].infoText, "Добро пожаловать в Lumora.");
  // No longer listening: a later choice leaves the button alone.
  btn->SetInteractable(false);
  Choose(*day, "21");
  EXPECT_FALSE(btn->IsInteractable());
}

TEST_F(AgePopupTest, AnImpossibleDateIsRefusedAndNothingIsStored) {
  Pick("31", "02", "1990");
  popup->CheckAge();
  EXPECT_TRUE(AgePopup::CanShowPopup());
  EXPECT_FALSE(prefs->GetInt(AgePopup::kAge18Key).has_value());
  EXPECT_TRUE(shell.popups.empty());  // the date popup is ui's, not the thanks
  // 1991 is not a leap year, so 29 February is refused as well: the check needs the year and not
  // just the longest length of the month.
  Pick("29", "02", "1991");
  popup->CheckAge();
  EXPECT_TRUE(AgePopup::CanShowPopup());
}

TEST_F(AgePopupTest, TooYoungIsStoredAsZero) {
  // Born 21.05.2012, asked on 20.05.2030: one day short of eighteen.
  clock.SetUnix(Timestamp::ConvertToUnixTimestamp(DateTime::FromCivil(2030, 5, 20, 12)));
  Pick("21", "05", "2012");
  popup->CheckAge();
  // Zero is a stored answer and differs from no value at all, which is what an impossible date
  // leaves. That is why the popup does not come back here although the content stays closed.
  EXPECT_EQ(prefs->GetInt(AgePopup::kAge18Key), 0);
  EXPECT_FALSE(AgePopup::CanShowPopup());
  // Replaces the stored refusal without asking for a date again.
  AgePopup::ForceSetOK();
  EXPECT_TRUE(AgePopup::CanShowAllContent());
}

// ---------------------------------------------------------------- personal data step

class PersonalDataTest : public DateFixture {
 protected:
  void SetUp() override {
    DateFixture::SetUp();
    auto& node = scene->Root().CreateChild("Data");
    page = &node.AddComponent<RegistrationSubPage>();
    auto field = [&](const char* name) {
      auto& f = node.CreateChild(name).AddComponent<engine::InputField>();
      return &f;
    };
    page->Sername = field("Surname");
    page->Name = field("Name");
    page->MiddleName = field("Middle");
    page->InstagramName = field("Instagram");
    page->Day = &Picker("Day", DayPickerData());
    page->Month = &Picker("Month", MonthPickerData());
    page->Year = &Picker("Year", YearPickerData());
    // The ids differ from the positions on purpose of the checks: Казань is item 2 with id "5", so
    // a request that sent the index would show up as "2".
    page->CityPicker = &Picker("City", {{"Город", "0"}, {"Москва", "1"}, {"Казань", "5"}});
    request = &Add<LoginRequest>("Login");
    request->RegisterUserData = page;
    request->OnSetUserData.Listen([this] { ++saved; });
  }
  // Fills just the required fields. The middle name and Instagram stay empty, so tests can tell
  // the base set of keys from the optional ones.
  void FillAll() {
    page->Sername->SetText("Иванова");
    page->Name->SetText(" Мария ");
    Choose(*page->Day, "01");
    Choose(*page->Month, "Январь");
    Choose(*page->Year, "1990");
    Choose(*page->CityPicker, "Казань");
  }
  RegistrationSubPage* page = nullptr;
  LoginRequest* request = nullptr;
  int saved = 0;
};

// 1990-01-01 is 7305 days after 1970-01-01 (20 × 365 plus 5 leap days), and 7305 × 86400 gives
// 631152000. One picker at its placeholder is enough to make the whole date empty.
TEST_F(PersonalDataTest, TheDateIsMidnightInWholeSecondsOrEmpty) {
  EXPECT_EQ(page->GetDate(), "");
  Choose(*page->Day, "01");
  Choose(*page->Month, "Январь");
  EXPECT_EQ(page->GetDate(), "");
  Choose(*page->Year, "1990");
  EXPECT_EQ(page->GetDate(), "631152000");
  Choose(*page->Month, "Месяц");
  EXPECT_EQ(page->GetDate(), "");
}

struct MissingCase {
  const char* name;
  std::function<void(RegistrationSubPage&)> clear;
};

// PersonalDataTest already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class MissingFieldTest : public PersonalDataTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingFieldTest, EveryRequiredFieldIsChecked) {
  FillAll();
  // The form is complete before one field is cleared, so the popup can be put down to that field
  // alone.
  GetParam().clear(*page);
  request->TrySetUserData();
  EXPECT_TRUE(http.sent.empty());
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Упс...");
  EXPECT_EQ(shell.popups[0].infoText, "Все поля обязательны для заполнения!");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MissingFieldTest,
    ::testing::Values(MissingCase{"Surname", [](RegistrationSubPage& p) { p.Sername->SetText(""); }},
                      MissingCase{"NameOfSpacesOnly", [](RegistrationSubPage& p) { p.Name->SetText("   "); }},
                      MissingCase{"Day", [](RegistrationSubPage& p) { p.Day->SetByIndex(0); }},
                      MissingCase{"Year", [](RegistrationSubPage& p) { p.Year->SetByIndex(0); }},
                      MissingCase{"City", [](RegistrationSubPage& p) { p.CityPicker->SetByIndex(0); }}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(PersonalDataTest, SendsTheDataAndCompletesTheProfile) {
  FillAll();
  request->TrySetUserData();
  EXPECT_EQ(Wire(Only()), "5");
  // The order of the keys matters to the two checks below, which read the birthday at position 2
  // and the city at position 3.
  EXPECT_EQ(KeysOf(Only()), (std::vector<std::string>{"first_name", "surname", "birthday", "city_id"}));
  auto data = DataOf(Only());
  EXPECT_EQ(data[2].second, "631152000");
  EXPECT_EQ(data[3].second, "5");
  Ok(Only(), R"({"user_id":"6","userinfo_required":"0"})");
  EXPECT_TRUE(Server::IsUserHasFullyRegidtred());
  EXPECT_EQ(saved, 1);
}

TEST_F(PersonalDataTest, MiddleNameAndInstagramGoAlongWhenTyped) {
  FillAll();
  page->MiddleName->SetText("Олеговна");
  page->InstagramName->SetText("maria.iv");
  request->TrySetUserData();
  EXPECT_EQ(KeysOf(Only()), (std::vector<std::string>{"first_name", "surname", "birthday", "city_id",
                                                      "middle_name", "instagram"}));
}

// Plain calendar arithmetic would turn 31 February 1990 into 3 March. The date has to come out
// empty instead, which also stops the request.
TEST_F(PersonalDataTest, AnImpossibleDateIsNeitherSentNorShifted) {
  FillAll();
  Choose(*page->Day, "31");
  Choose(*page->Month, "Февраль");
  request->TrySetUserData();
  EXPECT_TRUE(http.sent.empty());
  EXPECT_EQ(page->GetDate(), "");
  EXPECT_EQ(saved, 0);
}

TEST_F(PersonalDataTest, InstagramIsPastedFromTheClipboard) {
  engine::EventSystem events(*scene, &scene->Root());
  events.getClipboard = [] { return std::string("  maria.iv\n"); };
  page->PastInstagram();
  EXPECT_EQ(page->InstagramName->GetText(), "maria.iv");
  // An empty std::function throws when called, so pasting has to cope with a missing clipboard
  // hook and leave the earlier text in place.
  events.getClipboard = nullptr;
  page->PastInstagram();  // nothing to paste from: unchanged
  EXPECT_EQ(page->InstagramName->GetText(), "maria.iv");
}

}  // namespace
}  // namespace lumora::test
