#pragma once
#include <cstdint>
#include <string>

namespace lumora {

// A Unix time in milliseconds as ISO 8601 in UTC with milliseconds ("2026-12-24T21:15:31.042Z").
std::string IsoTimeUtc(int64_t unixMs);

}  // namespace lumora
