#pragma once
#include <optional>
#include <string>

#include "core/timestamp.h"

namespace lumora {

// Dates as a Russian reader writes them, by ICU's Russian month names: "27 декабря, 03:48";
// the year joins the day when it is not the current one ("27 декабря 2025, 03:48"). A DateTime
// is a wall-clock time of its own zone, so it is written as it stands.
std::string RuDateTime(const DateTime& t, int currentYear);
// The day alone: "27 декабря", "27 декабря 2025".
std::string RuDate(const DateTime& t, int currentYear);

// Unix seconds held as text, in Moscow time, against the current Moscow year. Text that is not
// a number comes back as it stands, with a log line.
std::string RuMskDateTimeText(const std::string& unixSeconds);
std::string RuMskDateText(const std::string& unixSeconds);
// The same for device local time.
std::string RuLocalDateTimeText(const std::string& unixSeconds);
std::string RuLocalDateText(const std::string& unixSeconds);

// The Russian name of a month (1..12) in the nominative case, as a date picker lists them
// ("Январь"); nullopt outside 1..12.
std::optional<std::string> RuMonthName(int month);

}  // namespace lumora
