#pragma once
#include <string>
#include <string_view>

#include "devserver/ops.h"

// Codes sent by SMS for one purpose ("register" or "recovery"), one live code per phone.
namespace lumora::devserver {

inline constexpr int kSmsCodeDigits = 4;
inline constexpr int64_t kSmsCodeLifetime = 10 * 60;  // seconds
// Wrong guesses a code survives: four digits must not be guessed by trying them all.
inline constexpr int kSmsCodeAttempts = 5;

void RegisterSmsCodes(Registry& registry);

// Sends a fresh code to the phone, replacing any earlier one.
void IssueSmsCode(OpContext& ctx, const std::string& phoneDigits, std::string_view purpose);

enum class CodeCheck { Ok, Wrong, None };
// Compares code with the phone's live code of that purpose. A wrong code uses up one attempt;
// with consume, a right one is used up.
CodeCheck CheckSmsCode(OpContext& ctx, const std::string& phoneDigits, std::string_view purpose,
                       std::string_view code, bool consume);
void DropSmsCodes(Database& db, const std::string& phoneDigits);

}  // namespace lumora::devserver
