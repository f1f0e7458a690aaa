/*
 * Turns Unix seconds into zone-less DateTime values and back, and splits those into calendar
 * fields. A DateTime counts milliseconds from 1970 in its own zone, so changing zone just adds an
 * offset. The fields are worked out on each call from the day number and the milliseconds into
 * that day. The current time comes from Storage.
 */
#include "core/timestamp.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>

#include "core/storage.h"

namespace lumora {
namespace {
using namespace std::chrono;

sys_days DaysOf(const DateTime& d) {
  // Rounds down rather than toward zero, so times before 1970 land on the right day: ms = -1 gives
  // day -1 (31.12.1969), and MsOfDay then gives 86399999, which is 23:59:59.
  int64_t days = d.ms >= 0 ? d.ms / 86'400'000 : -((-d.ms + 86'399'999) / 86'400'000);
  return sys_days{std::chrono::days{days}};
}
int64_t MsOfDay(const DateTime& d) { return d.ms - DaysOf(d).time_since_epoch().count() * 86'400'000LL; }
year_month_day Ymd(const DateTime& d) { return year_month_day{DaysOf(d)}; }
}  // namespace

int DateTime::Year() const { return static_cast<int>(Ymd(*this).year()); }
int DateTime::Month() const { return static_cast<int>(static_cast<unsigned>(Ymd(*this).month())); }
int DateTime::Day() const { return static_cast<int>(static_cast<unsigned>(Ymd(*this).day())); }
int DateTime::Hour() const { return static_cast<int>(MsOfDay(*this) / 3'600'000); }
int DateTime::Minute() const { return static_cast<int>(MsOfDay(*this) / 60'000 % 60); }
int DateTime::Second() const { return static_cast<int>(MsOfDay(*this) / 1000 % 60); }

std::string DateTime::ToShortDate() const { return fmt::format("{:02}.{:02}.{:04}", Day(), Month(), Year()); }

// The time parts are simply added up, so h = 25 on 01.01.1970 gives 02.01.1970 01:00.
DateTime DateTime::FromCivil(int y, int mo, int d, int h, int mi, int s, int msec) {
  auto days = sys_days{year{y} / month{static_cast<unsigned>(mo)} / day{static_cast<unsigned>(d)}};
  return {days.time_since_epoch().count() * 86'400'000LL + h * 3'600'000LL + mi * 60'000LL + s * 1000LL +
          msec};
}

DateTime Timestamp::ConvertFromUnixTimestamp(double seconds) {
  return {static_cast<int64_t>(std::llround(seconds * 1000.0))};
}

double Timestamp::ConvertToUnixTimestamp(DateTime date) {
  // Drops the milliseconds downward: 1999 ms gives 1, and -1 ms gives -1.
  return std::floor(static_cast<double>(date.ms) / 1000.0);
}

DateTime Timestamp::ConvertFromUnixTimestampToMskTime(double seconds) {
  return ConvertFromUnixTimestamp(seconds).AddHours(MskZoneOffset);
}

int64_t Timestamp::LocalOffsetSeconds() {
  std::time_t now = static_cast<std::time_t>(Storage::UnixNow());
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

DateTime Timestamp::ConvertFromUnixTimestampToLocal(double seconds) {
  return {ConvertFromUnixTimestamp(seconds).ms + LocalOffsetSeconds() * 1000};
}

DateTime Timestamp::UtcNow() { return ConvertFromUnixTimestamp(Storage::UnixNow()); }
DateTime Timestamp::LocalNow() { return ConvertFromUnixTimestampToLocal(Storage::UnixNow()); }

int DaysInMonth(int y, int m) {
  // Zero days makes IsValidDate refuse every day of such a month. For 2024 and month 2 the line
  // below gives 29.
  if (m < 1 || m > 12) return 0;
  return static_cast<int>(static_cast<unsigned>((year{y} / month{static_cast<unsigned>(m)} / last).day()));
}

bool IsValidDate(int y, int m, int d) { return y >= 1 && y <= 9999 && d >= 1 && d <= DaysInMonth(y, m); }

}  // namespace lumora
