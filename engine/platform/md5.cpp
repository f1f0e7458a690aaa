#include "engine/platform/md5.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/random.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "engine/core/log.h"

namespace engine {

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16) {
    // Only a provider configuration that forbids MD5 gets here; callers compare digests, so an
    // empty result fails loudly instead of matching anything.
    Log("md5: digest unavailable in this OpenSSL configuration");
    return {};
  }
  return HexLower(std::string_view(reinterpret_cast<const char*>(digest), length));
}

namespace {

bool FillFromKernel(unsigned char* out, size_t count) {
  while (count > 0) {
    ssize_t got = getrandom(out, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out += got;
    count -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

std::string SecureRandomBytes(size_t count) {
  std::string out(count, '\0');
  auto* p = reinterpret_cast<unsigned char*>(out.data());
  size_t left = count;
  bool ok = true;
  while (left > 0 && ok) {
    int chunk = left > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(left);
    if (RAND_bytes(p, chunk) != 1) {
      ok = FillFromKernel(p, left);
      break;
    }
    p += chunk;
    left -= static_cast<size_t>(chunk);
  }
  if (!ok) {
    // Predictable bytes would be worse than none: callers treat an empty result as a failure.
    Logf("random: no secure random source ({})", std::strerror(errno));
    return {};
  }
  return out;
}

std::string HexLower(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.resize(bytes.size() * 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    out[2 * i] = kDigits[b >> 4];
    out[2 * i + 1] = kDigits[b & 0x0F];
  }
  return out;
}

}  // namespace engine
