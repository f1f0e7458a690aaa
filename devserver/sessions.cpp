/*
 * Holds two in-memory maps, each behind its own mutex: session tokens to user ids, and phones to
 * the last code sent. A token from Open resolves through UserOf until Close or CloseUser removes
 * it.
 */
#include "devserver/sessions.h"

#include <fmt/format.h>

#include "devserver/console.h"
#include "devserver/crypto.h"

namespace lumora::devserver {

std::optional<int64_t> Sessions::UserOf(std::string_view token) const {
  if (token.empty()) return std::nullopt;
  std::lock_guard lock(mu_);
  auto it = users_.find(std::string(token));
  if (it == users_.end()) return std::nullopt;
  return it->second;
}

std::string Sessions::Open(int64_t user) {
  std::string token = RandomHex(16);
  std::lock_guard lock(mu_);
  users_[token] = user;
  return token;
}

void Sessions::Close(std::string_view token) {
  std::lock_guard lock(mu_);
  users_.erase(std::string(token));
}

void Sessions::CloseUser(int64_t user) {
  std::lock_guard lock(mu_);
  // The map is keyed by token, so finding a user's sessions takes a full scan.
  std::erase_if(users_, [user](const auto& entry) { return entry.second == user; });
}

void SmsOutbox::Send(const std::string& phoneDigits, const std::string& code) {
  {
    // The lock ends with this block, so console output does not hold up LastCode.
    std::lock_guard lock(mu_);
    codes_[phoneDigits] = code;
  }
  console_.Line(
      fmt::format("[SMS] a code went to {}; read it at /admin/sms?phone={}", phoneDigits, phoneDigits));
}

std::optional<std::string> SmsOutbox::LastCode(const std::string& phoneDigits) const {
  std::lock_guard lock(mu_);
  auto it = codes_.find(phoneDigits);
  if (it == codes_.end()) return std::nullopt;
  return it->second;
}

}  // namespace lumora::devserver
