/*
 * Resolves dialling codes by exact text match, so "7" misses "+7".
 */
#include "account/countries_codes.h"

namespace lumora {

std::string CountriesCodes::GetIdByCode(const std::string& code) const {
  for (const auto& c : Countries)
    if (c.code == code) return c.id;
  return "";
}

}  // namespace lumora
