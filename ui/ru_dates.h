#pragma once
#include <optional>
#include <string>

namespace lumora {

// The Russian name of a month (1..12) in the nominative case, as a date picker lists them
// ("Январь"), from ICU's Russian locale; nullopt outside 1..12.
std::optional<std::string> RuMonthName(int month);

}  // namespace lumora
