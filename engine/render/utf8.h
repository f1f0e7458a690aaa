#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes one code point at `pos` and advances it. Malformed, overlong or surrogate
// sequences yield U+FFFD and consume one byte, so any byte string can be walked.
char32_t DecodeUtf8(std::string_view s, size_t& pos);
void AppendUtf8(std::string& out, char32_t cp);
size_t CountCodePoints(std::string_view s);

}  // namespace engine
