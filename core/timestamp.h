#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace lumora {

// A date-time without a zone, to the millisecond.
struct DateTime {
  int64_t ms = 0;  // milliseconds since 1970-01-01 00:00:00 of its own (unnamed) zone
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  DateTime AddHours(double h) const { return {ms + static_cast<int64_t>(h * 3'600'000.0)}; }
  auto operator<=>(const DateTime&) const = default;
  // "dd.MM.yyyy"
  std::string ToShortDate() const;
  static DateTime FromCivil(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int msec = 0);
};

class Timestamp {
 public:
  static constexpr float MskZoneOffset = 3.0f;

  static DateTime ConvertFromUnixTimestamp(double seconds);
  static double ConvertToUnixTimestamp(DateTime date);
  static DateTime ConvertFromUnixTimestampToMskTime(double seconds);
  static DateTime ConvertFromUnixTimestampToLocal(double seconds);
  // Device offset from UTC in seconds, read now.
  static int64_t LocalOffsetSeconds();
  // Current UTC and local dates from the installed clock.
  static DateTime UtcNow();
  static DateTime LocalNow();
};

// Civil date helpers (proleptic Gregorian).
bool IsValidDate(int year, int month, int day);
int DaysInMonth(int year, int month);

}  // namespace lumora
