#pragma once
#include <string>
#include <string_view>

namespace engine {
// 32 lower-case hexadecimal digits of the MD5 digest of the bytes.
std::string Md5Hex(std::string_view bytes);
// Bytes from the operating system's secure random source; empty when none could be had.
std::string SecureRandomBytes(size_t count);
std::string HexLower(std::string_view bytes);
}  // namespace engine
