#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumora::devserver {

// Lower-case hex of `bytes` random bytes from OpenSSL's generator; throws when it fails.
std::string RandomHex(size_t bytes);
// Uniform in [0, bound) from OpenSSL's generator; bound > 0.
uint32_t RandomBelow(uint32_t bound);
// A decimal code of `digits` digits (leading zeros kept), as an SMS would carry it.
std::string RandomDigits(int digits);

std::string Sha256Hex(std::string_view data);
std::string Md5Hex(std::string_view data);

// The stored form of a password digest: SHA-256 over the per-user salt and the digest.
std::string SaltedHash(std::string_view salt, std::string_view digest);
// Compares without leaking where two texts differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace lumora::devserver
