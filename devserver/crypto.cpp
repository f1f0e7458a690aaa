/*
 * Wraps OpenSSL's random generator and digests and returns their results as text. Failures of
 * either throw, so a caller never goes on with an unfilled buffer or a partial digest. The
 * functions share no state of their own.
 */
#include "devserver/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace lumora::devserver {
namespace {

std::string ToHex(const unsigned char* data, size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(kHex[data[i] >> 4]);
    out.push_back(kHex[data[i] & 15]);
  }
  return out;
}

std::string DigestHex(const EVP_MD* md, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out, &len, md, nullptr) != 1)
    throw std::runtime_error("digest failed");
  return ToHex(out, len);
}

void Fill(unsigned char* buf, size_t n) {
  if (RAND_bytes(buf, static_cast<int>(n)) != 1) throw std::runtime_error("random generator failed");
}

}  // namespace

std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  Fill(buf.data(), buf.size());
  return ToHex(buf.data(), buf.size());
}

uint32_t RandomBelow(uint32_t bound) {
  // Rejection sampling keeps every value equally likely.
  const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  // For bound 10, UINT32_MAX % 10 is 5, so limit is 4294967290, a multiple of 10. Draws from there
  // up are thrown away, as they would favour the low remainders.
  for (;;) {
    uint32_t v = 0;
    Fill(reinterpret_cast<unsigned char*>(&v), sizeof v);
    if (v < limit) return v % bound;
  }
}

std::string RandomDigits(int digits) {
  std::string out;
  for (int i = 0; i < digits; ++i) out.push_back(static_cast<char>('0' + RandomBelow(10)));
  return out;
}

std::string Sha256Hex(std::string_view data) { return DigestHex(EVP_sha256(), data); }
std::string Md5Hex(std::string_view data) { return DigestHex(EVP_md5(), data); }

// The ':' keeps salt "ab" with digest "c" apart from "a" with "bc". Changing the order or
// separator would stop hashes stored earlier from matching.
std::string SaltedHash(std::string_view salt, std::string_view digest) {
  std::string input;
  input.reserve(salt.size() + 1 + digest.size());
  input.append(salt).push_back(':');
  input.append(digest);
  return Sha256Hex(input);
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must agree first.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace lumora::devserver
