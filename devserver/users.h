#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devserver/database.h"

// The users table and the few ways the operations read and change it.
namespace lumora::devserver {

struct User {
  int64_t id = 0;
  std::string phone;  // digits only; "" for a guest
  std::string email;  // lower case; "" when none
  std::string countryId;
  std::string firstName, surname, middleName;
  std::string sex;       // "1" male, "0" female, "" not given
  std::string birthday;  // Unix seconds as text, "" not given
  std::string cityId, jobId, hobbyIds, instagram, photoUrl;
  int64_t coins = 0;
  bool premium = false;
  bool guest = false;
};

// Coins a new account starts with.
inline constexpr int64_t kStartCoins = 100;

// Creates the table; run at every start.
extern const char* const kUsersSchema;

std::optional<User> FindUserById(Database& db, int64_t id);
std::optional<User> FindUserByPhone(Database& db, std::string_view phoneDigits);
std::optional<User> FindUserByEmail(Database& db, std::string_view email);
// Guests are found by a digest of their guest id; the id itself is not kept.
std::optional<User> FindGuest(Database& db, std::string_view guestId);

// True when digest (the client's MD5 of the password) is this user's password.
bool CheckPassword(Database& db, int64_t userId, std::string_view digest);

int64_t CreateGuest(Database& db, std::string_view guestId, std::string_view os, int64_t now);

struct Registration {
  std::string phone;  // digits
  std::string email;  // lower case or ""
  std::string countryId;
  std::string passwordDigest;
  std::string os;
};
int64_t CreateUser(Database& db, const Registration& r, int64_t now);
// Turns a guest into a registered account, keeping its id, coins and everything it did.
void PromoteGuest(Database& db, int64_t userId, const Registration& r);

struct Profile {
  std::string firstName, surname, middleName, sex, birthday, cityId, jobId, hobbyIds, instagram, photoUrl;
};
void SetProfile(Database& db, int64_t userId, const Profile& p);
void SetCoins(Database& db, int64_t userId, int64_t coins);

// The short name the sign-in reply carries: the escaped first name, a space, the escaped first
// letter of the surname and a full stop, so a user without names gets " .".
std::string ShortName(const User& u);
// The back end's rule for a complete profile.
bool NeedsUserInfo(const User& u);
// First UTF-8 character of text ("" for "").
std::string FirstCharacter(std::string_view text);

}  // namespace lumora::devserver
