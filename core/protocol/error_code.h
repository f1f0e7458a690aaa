#pragma once
#include <cstdint>

namespace lumora {

// The "code" of a refused reply's "error" object, as the back end numbers them.
enum class ErrorCode : int64_t {
  NoSuchOperation = 1,
  InDevelopment = 2,
  WrongCredentials = 3,
  BadData = 4,
  UserBlocked = 5,
  UserExists = 6,
  NotLoggedIn = 7,
  ConfirmationFailed = 8,
  SmsRequired = 9,
  UserInfoRequired = 10,
  NotFound = 11,
  AlreadyLoggedIn = 12,
  UserBanned = 13,
  TeamRequired = 14,
  TeamExists = 15,
  NoSuchTeam = 16,
  TeamFull = 17,
  NotEnoughCoins = 18,
  CodeExists = 19,
  CodeNotFound = 20,
  TeamCreatorCannotLeave = 21,
};

// A code read off the wire stays an integer (it may be outside the table); it compares with
// the named codes directly, and so does an optional one (an absent code equals none).
constexpr bool operator==(int64_t wire, ErrorCode code) { return wire == static_cast<int64_t>(code); }

}  // namespace lumora
