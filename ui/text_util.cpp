/*
 * Compares and cuts UTF-8 text by code point instead of by byte. Both comparisons lower-case full
 * copies of their arguments first, so they allocate on each call.
 */
#include "ui/text_util.h"

#include <unicode/uchar.h>

#include "engine/render/utf8.h"

namespace lumora {

std::string LowerUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = engine::DecodeUtf8(text, pos);
    engine::AppendUtf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp))));
  }
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return LowerUtf8(a) == LowerUtf8(b); }

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return LowerUtf8(text).starts_with(LowerUtf8(prefix));
}

std::string FirstChars(std::string_view text, size_t n) {
  size_t pos = 0;
  // DecodeUtf8 moves pos past one character, so the cut never splits one: three characters of
  // "Привет" take 6 bytes.
  for (size_t i = 0; i < n && pos < text.size(); ++i) engine::DecodeUtf8(text, pos);
  return std::string(text.substr(0, pos));
}

}  // namespace lumora
