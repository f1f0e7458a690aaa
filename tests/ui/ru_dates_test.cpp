#include "ui/ru_dates.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/storage.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/platform/credentials.h"
#include "engine/platform/preferences.h"

namespace lumora {
namespace {

// ICU writes Russian with non-breaking spaces in places; the cases compare plain spaces.
std::string Plain(std::string s) {
  for (const char* nb : {"\u00a0", "\u202f"})
    for (size_t at; (at = s.find(nb)) != std::string::npos;) s.replace(at, std::string(nb).size(), " ");
  return s;
}

struct DateCase {
  const char* name;
  DateTime when;
  int currentYear;
  const char* dateTime;
  const char* date;
};

class RuDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(RuDates, WritesTheMonthByNameAndTheYearOnlyWhenItIsNotThisOne) {
  const auto& c = GetParam();
  EXPECT_EQ(Plain(RuDateTime(c.when, c.currentYear)), c.dateTime);
  EXPECT_EQ(Plain(RuDate(c.when, c.currentYear)), c.date);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuDates,
    ::testing::Values(DateCase{"ThisYear", DateTime::FromCivil(2026, 12, 27, 3, 48, 40), 2026,
                               "27 декабря, 03:48", "27 декабря"},
                      DateCase{"OtherYear", DateTime::FromCivil(2025, 1, 5, 14, 7), 2026,
                               "5 января 2025, 14:07", "5 января 2025"},
                      DateCase{"NextYear", DateTime::FromCivil(2027, 3, 1, 9, 0), 2026, "1 марта 2027, 09:00",
                               "1 марта 2027"},
                      DateCase{"Midnight", DateTime::FromCivil(2026, 5, 31, 0, 0), 2026, "31 мая, 00:00",
                               "31 мая"},
                      DateCase{"LastMinuteOfTheYear", DateTime::FromCivil(2026, 12, 31, 23, 59, 59), 2026,
                               "31 декабря, 23:59", "31 декабря"},
                      DateCase{"LeapDay", DateTime::FromCivil(2024, 2, 29, 12, 30), 2024, "29 февраля, 12:30",
                               "29 февраля"},
                      DateCase{"BeforeTheEpoch", DateTime::FromCivil(1969, 7, 20, 20, 17), 2026,
                               "20 июля 1969, 20:17", "20 июля 1969"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

class RuDatesFromText : public ::testing::Test {
 protected:
  void SetUp() override {
    // 2026-12-27 00:48:40 UTC: 03:48 in Moscow.
    clock.SetUnix(Timestamp::ConvertToUnixTimestamp(DateTime::FromCivil(2026, 12, 27, 0, 48, 40)));
    Storage::Install(prefs.get(), credentials.get(), &clock);
  }
  void TearDown() override { Storage::Uninstall(); }
  engine::ManualClock clock;
  std::unique_ptr<engine::Preferences> prefs = engine::MakeMemoryPreferences();
  std::unique_ptr<engine::CredentialStore> credentials = engine::MakeMemoryCredentialStore();
};

TEST_F(RuDatesFromText, UnixSecondsAreShownInMoscowTime) {
  const std::string now = std::to_string(static_cast<int64_t>(clock.UnixNow()));
  EXPECT_EQ(Plain(RuMskDateTimeText(now)), "27 декабря, 03:48");
  EXPECT_EQ(Plain(RuMskDateText(now)), "27 декабря");
  // 21:30 UTC on the 31st is already the next year in Moscow, and that year is not this one.
  const auto newYear = Timestamp::ConvertToUnixTimestamp(DateTime::FromCivil(2026, 12, 31, 21, 30));
  EXPECT_EQ(Plain(RuMskDateTimeText(std::to_string(static_cast<int64_t>(newYear)))), "1 января 2027, 00:30");
  // Seconds may come as a decimal number.
  EXPECT_EQ(Plain(RuMskDateTimeText(now + ".75")), "27 декабря, 03:48");
}

TEST_F(RuDatesFromText, TextThatIsNotATimeComesBackAsItStandsWithALogLine) {
  for (const std::string bad : {"завтра", "12:00", "1e400", "nan", " 1700000000", "17000000000000000"}) {
    engine::LogCapture log;
    EXPECT_EQ(RuMskDateTimeText(bad), bad);
    EXPECT_EQ(RuLocalDateText(bad), bad);
    EXPECT_TRUE(log.Contains("[LOG][DATE]")) << bad;
  }
  engine::LogCapture log;
  EXPECT_EQ(RuMskDateTimeText(""), "");  // nothing to show is not a fault
  EXPECT_FALSE(log.Contains("[LOG][DATE]"));
}

TEST(RuMonthNames, NominativeAndCapitalisedForLists) {
  EXPECT_EQ(RuMonthName(1), "Январь");
  EXPECT_EQ(RuMonthName(5), "Май");
  EXPECT_EQ(RuMonthName(12), "Декабрь");
  EXPECT_EQ(RuMonthName(0), std::nullopt);
  EXPECT_EQ(RuMonthName(13), std::nullopt);
}

}  // namespace
}  // namespace lumora
