#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lumora::devserver {

// Session cookie values and the user each is bound to. Kept in memory only: a restart signs
// everybody out, which the client handles through its silent sign-in.
class Sessions {
 public:
  std::optional<int64_t> UserOf(std::string_view token) const;
  // A fresh random token bound to user.
  std::string Open(int64_t user);
  void Close(std::string_view token);
  // Ends every session of user.
  void CloseUser(int64_t user);

 private:
  mutable std::mutex mu_;
  std::unordered_map<std::string, int64_t> users_;
};

// The simulated SMS gateway: keeps the last code per phone, the inbox that tests and developers
// read through the loopback admin endpoint. The console only says that a code went out: a code
// is a secret like a password.
class Console;
class SmsOutbox {
 public:
  explicit SmsOutbox(Console& console) : console_(console) {}
  void Send(const std::string& phoneDigits, const std::string& code);
  std::optional<std::string> LastCode(const std::string& phoneDigits) const;

 private:
  Console& console_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, std::string> codes_;
};

}  // namespace lumora::devserver
