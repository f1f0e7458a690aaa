#pragma once
#include <string>
#include <string_view>

namespace lumora {

// Lower case of UTF-8 text by Unicode rules (Cyrillic included); malformed bytes become U+FFFD.
std::string LowerUtf8(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
// The first n characters (code points) of text.
std::string FirstChars(std::string_view text, size_t n);

}  // namespace lumora
