/*
 * Formats whole seconds and the millisecond remainder separately, because strftime has no field
 * for fractions: 1500 gives "1970-01-01T00:00:01.500Z".
 */
#include "core/protocol/iso_time.h"

#include <cstdio>
#include <ctime>

namespace lumora {

std::string IsoTimeUtc(int64_t unixMs) {
  std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buf[40];
  const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::snprintf(buf + n, sizeof buf - n, ".%03dZ", static_cast<int>(unixMs % 1000));
  return buf;
}

}  // namespace lumora
