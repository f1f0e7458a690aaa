#pragma once
#include <string>
#include <string_view>

namespace lumora {
// RFC 3986 data escaping: everything but A-Z a-z 0-9 - _ . ~ becomes %XX (upper-case) of its UTF-8 bytes.
std::string EscapeDataString(std::string_view text);
// Decodes %XX escapes; a malformed escape stays as it is.
std::string UnescapeDataString(std::string_view text);
}  // namespace lumora
