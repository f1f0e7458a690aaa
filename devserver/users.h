#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/protocol/json.h"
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
  int64_t premiumUntil = 0;   // Unix seconds; 0 never premium
  int64_t freeRegs = 0;       // play registrations without an advert
  int64_t dailyRewardAt = 0;  // when the last daily reward was taken
  bool guest = false;
  bool smsConfirmed = true;  // false from registration until the SMS code comes back
  bool blocked = false;
};

bool IsPremium(const User& u, int64_t now);

// Coins a new account starts with.
inline constexpr int64_t kStartCoins = 100;

// Creates the table; run at every start. Columns added later are listed in RegisterUserColumns.
extern const char* const kUsersSchema;
class Registry;
void RegisterUserColumns(Registry& registry);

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
// A new account that has yet to confirm its phone.
int64_t CreateUser(Database& db, const Registration& r, int64_t now);
// Turns a guest into a registered account, keeping its id, coins and everything it did.
void PromoteGuest(Database& db, int64_t userId, const Registration& r);

struct Profile {
  std::string firstName, surname, middleName, sex, birthday, cityId, jobId, hobbyIds, instagram, photoUrl;
};
void SetProfile(Database& db, int64_t userId, const Profile& p);
void SetCoins(Database& db, int64_t userId, int64_t coins);
void SetPassword(Database& db, int64_t userId, std::string_view digest);
void MarkSmsConfirmed(Database& db, int64_t userId);
void SetPremium(Database& db, int64_t userId, int64_t premiumUntil, int64_t freeRegs);
void SetBlocked(Database& db, int64_t userId, bool blocked);
void SetDailyRewardAt(Database& db, int64_t userId, int64_t at);
// Removes the users row; the other areas' rows go through Registry::DeleteUserRows.
void DeleteUser(Database& db, int64_t userId);

// The short name the sign-in reply carries: the escaped first name, a space, the escaped first
// letter of the surname and a full stop, so a user without names gets " .".
std::string ShortName(const User& u);
// The back end's rule for a complete profile.
bool NeedsUserInfo(const User& u);
// What every successful sign-in answers: the keys whose side effects the client applies. An
// account still waiting for its SMS code gets sms_required 1 and no userinfo_required, which
// sends a stored sign-in back to the sign-in page.
Json SignInReply(const User& u, int64_t now);
// First UTF-8 character of text ("" for "").
std::string FirstCharacter(std::string_view text);

}  // namespace lumora::devserver
