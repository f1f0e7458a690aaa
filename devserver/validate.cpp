/*
 * Checks request fields given as text: some functions answer yes or no, others convert and return
 * nullopt for bad input. The name rules rest on IsCleanText, which walks the text one UTF-8
 * sequence at a time through SequenceLength. The number rules rest on AllDigits, which keeps out
 * blanks and stray signs before ParseInt64 runs. No function keeps state, so they can be called in
 * any order.
 */
#include "devserver/validate.h"

#include <algorithm>

#include "core/protocol/json.h"

namespace lumora::devserver {
namespace {

constexpr size_t kMaxNameCharacters = 64;
constexpr int64_t kEarliestBirthday = -2208988800;  // 1900-01-01

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  // all_of is true for an empty range, so emptiness is tested apart.
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// Length of the UTF-8 sequence starting at text[i], 0 when it is malformed (overlong forms,
// surrogates and values past U+10FFFF included).
size_t SequenceLength(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  size_t n = lead < 0x80             ? 1
             : (lead & 0xe0) == 0xc0 ? 2
             : (lead & 0xf0) == 0xe0 ? 3
             : (lead & 0xf8) == 0xf0 ? 4
                                     : 0;
  // The length test must come before the loop, which reads up to text[i + n - 1].
  if (n == 0 || i + n > text.size()) return 0;
  // Keeps the payload bits of the lead byte; each later byte adds six. For D0 96 that is 0x10,
  // then 0x10 << 6 | 0x16 = 0x416.
  uint32_t cp = n == 1 ? lead : n == 2 ? (lead & 0x1fu) : n == 3 ? (lead & 0x0fu) : (lead & 0x07u);
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3fu);
  }
  // Smallest code point for each length, indexed by n. C0 80 decodes to 0, below the 0x80 needed
  // for two bytes, so it is refused as overlong.
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return n;
}

}  // namespace

bool IsCleanText(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t n = SequenceLength(text, i);
    if (n == 0) return false;
    auto c = static_cast<unsigned char>(text[i]);
    // Tabs and line breaks are refused here as well.
    if (n == 1 && (c < 0x20 || c == 0x7f)) return false;
    // C1 controls (U+0080..U+009F) are encoded as C2 80..C2 9F.
    if (n == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) return false;
    i += n;
  }
  return true;
}

size_t CountCharacters(std::string_view utf8) {
  // Counts the bytes that are not continuation bytes, which equals the number of characters only
  // in valid UTF-8; IsShortText therefore runs IsCleanText first.
  return static_cast<size_t>(std::count_if(
      utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

bool IsName(std::string_view text) {
  // An empty text or one of spaces alone is no name, though IsShortText accepts both.
  return IsShortText(text) && text.find_first_not_of(' ') != std::string_view::npos;
}

bool IsShortText(std::string_view text) {
  return IsCleanText(text) && CountCharacters(text) <= kMaxNameCharacters;
}

std::optional<std::string> PhoneDigits(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (IsDigit(c))
      digits.push_back(c);
    else if (c != '+' && c != ' ' && c != '-' && c != '(' && c != ')')
      return std::nullopt;
  }
  // The limits apply to the digits left after stripping: "+1 (555) 010-0199" gives 15550100199,
  // which is 11.
  if (digits.size() < 5 || digits.size() > 15) return std::nullopt;
  return digits;
}

bool IsEmail(std::string_view text) {
  // The address is optional, so empty text passes.
  if (text.empty()) return true;
  if (text.size() > 254) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) return false;
  size_t at = text.find('@');
  if (at == 0 || at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos)
    return false;
  size_t dot = text.find('.', at + 2);
  return dot != std::string_view::npos && dot + 1 < text.size();
}

bool IsMd5Digest(std::string_view text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

bool IsOs(std::string_view text) { return text == "1" || text == "2"; }

bool IsSex(std::string_view text) { return text == "0" || text == "1"; }

std::optional<int64_t> PositiveId(std::string_view text) {
  // Nine digits fit in 32 bits. Refusing a leading zero rules out 0 itself and gives each id a
  // single spelling.
  if (!AllDigits(text) || text.size() > 9 || text[0] == '0') return std::nullopt;
  return ParseInt64(text);
}

std::optional<std::vector<int64_t>> IdList(std::string_view text, size_t maxCount) {
  std::vector<int64_t> ids;
  // An empty list is valid and differs from nullopt, which means bad input.
  if (text.empty()) return ids;
  while (true) {
    size_t comma = text.find(',');
    // Without a comma substr takes the rest. "3,7" gives two ids; "3," fails on the empty last
    // part and "3,3" on the repeat.
    auto id = PositiveId(text.substr(0, comma));
    if (!id || std::find(ids.begin(), ids.end(), *id) != ids.end()) return std::nullopt;
    ids.push_back(*id);
    // Checked on each round, so a long input stops at one id past the limit.
    if (ids.size() > maxCount) return std::nullopt;
    if (comma == std::string_view::npos) return ids;
    text.remove_prefix(comma + 1);
  }
}

std::optional<int64_t> BirthdaySeconds(std::string_view text, int64_t now) {
  // Birthdays before 1970 are negative, so one leading minus is set aside for the digit test; the
  // parse below takes the whole text.
  std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  if (!AllDigits(digits) || digits.size() > 12) return std::nullopt;
  auto seconds = ParseInt64(text);
  // Both ends are allowed: the earliest birthday itself and now.
  if (!seconds || *seconds < kEarliestBirthday || *seconds > now) return std::nullopt;
  return seconds;
}

bool IsVersion(std::string_view text) {
  if (text.empty()) return false;
  while (true) {
    size_t dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    // "1.20.3" passes; "1..2" and "1." fail because a part is empty.
    if (!AllDigits(part) || part.size() > 6) return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace lumora::devserver
