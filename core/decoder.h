#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/timestamp.h"

namespace lumora {

class Decoder {
 public:
  // Display text of a reply value: its percent-escapes decoded.
  static std::string Encode(std::string_view value);
  // True when text ("dd.MM.yyyy") is today (device date) or later; false when earlier or unreadable.
  static bool CompareDate(std::string_view text);
  // Strict "dd.MM.yyyy" reading; nullopt for any other form or a date that does not exist.
  static std::optional<DateTime> ParseShortDate(std::string_view text);
};

}  // namespace lumora
