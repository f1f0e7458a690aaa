#pragma once
#include <string>
#include <string_view>

namespace lumora {

// Keys whose values never reach a log line.
bool IsSecretKey(std::string_view key);
// Password fields are left out of form logs entirely.
bool IsPasswordKey(std::string_view key);

// Masks secret values in one log line: `key=value` pairs of URLs and forms (also `data[key]=`),
// and JSON members `"key": "value"` (numbers too). The SMS code is masked where it is sent
// (`data[code]=`); a JSON "code" (dial codes, error codes) stays readable.
std::string RedactSecrets(std::string_view line);

inline constexpr std::string_view kMask = "***";

}  // namespace lumora
