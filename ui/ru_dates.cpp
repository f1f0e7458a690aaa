#include "ui/ru_dates.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>

#include "core/timestamp.h"
#include "engine/core/log.h"

namespace lumora {
namespace {

// One formatter a pattern, made on first use (they are costly to make and this runs on the
// main thread only).
icu::SimpleDateFormat* Formatter(const char* pattern) {
  thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> cache;
  auto& slot = cache[pattern];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                          icu::Locale("ru"), status);
    if (U_FAILURE(status)) {
      engine::Logf("[LOG][DATE] no Russian date format: {}", u_errorName(status));
      return nullptr;
    }
    // The wall-clock time is already in the zone it is shown in.
    format->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
    slot = std::move(format);
  }
  return slot.get();
}

std::string Format(const DateTime& t, const char* pattern) {
  icu::SimpleDateFormat* format = Formatter(pattern);
  if (!format) return t.ToShortDate();
  icu::UnicodeString out;
  format->format(static_cast<UDate>(t.ms), out);
  std::string text;
  out.toUTF8String(text);
  return text;
}

}  // namespace

std::optional<std::string> RuMonthName(int month) {
  if (month < 1 || month > 12) return std::nullopt;
  // Stand-alone month names ("LLLL"): a picker lists months by themselves.
  std::string name = Format(DateTime::FromCivil(2000, month, 15), "LLLL");
  // ICU gives them in lower case; a list item starts with a capital.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(name);
  if (!u.isEmpty()) u.replace(0, 1, icu::UnicodeString(u.tempSubString(0, 1)).toUpper(icu::Locale("ru")));
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace lumora
