/*
 * Reads text values from replies: Encode decodes percent-escapes for display, and the date methods
 * handle "dd.MM.yyyy". CompareDate relies on ParseShortDate, so unreadable dates come out as
 * false.
 */
#include "core/decoder.h"

#include "core/uri.h"
#include "engine/core/log.h"

namespace lumora {

std::string Decoder::Encode(std::string_view value) {
  if (value.empty()) return {};
  // Text with spaces is decoded piece by piece and the spaces are put back between: "a%20b c"
  // becomes "a b", a space and "c".
  if (value.find(' ') == std::string_view::npos) return UnescapeDataString(value);
  std::string out;
  size_t start = 0;
  while (true) {
    size_t sp = value.find(' ', start);
    out += UnescapeDataString(
        value.substr(start, sp == std::string_view::npos ? value.size() - start : sp - start));
    if (sp == std::string_view::npos) break;
    out += ' ';
    start = sp + 1;
  }
  return out;
}

std::optional<DateTime> Decoder::ParseShortDate(std::string_view t) {
  if (t.size() != 10 || t[2] != '.' || t[5] != '.') return std::nullopt;
  // Gives -1 for a non-digit, which the check below refuses.
  auto num = [&](size_t pos, size_t len) -> int {
    int v = 0;
    for (size_t i = pos; i < pos + len; ++i) {
      if (t[i] < '0' || t[i] > '9') return -1;
      v = v * 10 + (t[i] - '0');
    }
    return v;
  };
  int d = num(0, 2), m = num(3, 2), y = num(6, 4);
  if (d < 0 || m < 0 || y < 0 || !IsValidDate(y, m, d)) return std::nullopt;
  return DateTime::FromCivil(y, m, d);
}

bool Decoder::CompareDate(std::string_view text) {
  auto date = ParseShortDate(text);
  if (!date) {
    engine::Log("Не удалось преобразовать строку в дату.");
    return false;
  }
  DateTime now = Timestamp::LocalNow();
  // Rebuilt without the time of day; compared with the current time, today's date would already
  // count as past.
  DateTime today = DateTime::FromCivil(now.Year(), now.Month(), now.Day());
  return *date >= today;
}

}  // namespace lumora
