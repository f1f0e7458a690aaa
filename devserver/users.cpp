/*
 * Maps rows of the users table to User values and runs the statements that create, find, change
 * and delete them. The lookups share FindBy, which selects a fixed column list that Read unpacks
 * by position, so the columns from RegisterUserColumns must exist before the first lookup.
 * Passwords are kept as a salted hash of the client's lower-cased digest, written by CreateUser,
 * PromoteGuest and SetPassword and compared in CheckPassword. The Set functions overwrite their
 * columns for one id and do not report whether a row matched.
 */
#include "devserver/users.h"

#include <algorithm>

#include "devserver/codec.h"
#include "devserver/crypto.h"
#include "devserver/ops.h"

namespace lumora::devserver {

// phone, email and guest_key may be NULL because SQLite lets a UNIQUE column hold many NULLs but
// only one empty string. AUTOINCREMENT keeps the id of a deleted user from being given to a new
// one.
const char* const kUsersSchema = R"sql(
CREATE TABLE IF NOT EXISTS users(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  phone TEXT UNIQUE,
  email TEXT UNIQUE,
  guest_key TEXT UNIQUE,
  country_id TEXT NOT NULL DEFAULT '',
  password_salt TEXT NOT NULL DEFAULT '',
  password_hash TEXT NOT NULL DEFAULT '',
  first_name TEXT NOT NULL DEFAULT '',
  surname TEXT NOT NULL DEFAULT '',
  middle_name TEXT NOT NULL DEFAULT '',
  sex TEXT NOT NULL DEFAULT '',
  birthday TEXT NOT NULL DEFAULT '',
  city_id TEXT NOT NULL DEFAULT '',
  job_id TEXT NOT NULL DEFAULT '',
  hobby_id TEXT NOT NULL DEFAULT '',
  instagram TEXT NOT NULL DEFAULT '',
  photo_url TEXT NOT NULL DEFAULT '',
  coins INTEGER NOT NULL DEFAULT 0,
  guest INTEGER NOT NULL DEFAULT 0,
  os TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL DEFAULT 0
);
)sql";

void RegisterUserColumns(Registry& registry) {
  registry.AddColumn("users", "premium_until", "INTEGER NOT NULL DEFAULT 0");
  registry.AddColumn("users", "free_regs", "INTEGER NOT NULL DEFAULT 0");
  registry.AddColumn("users", "daily_reward_at", "INTEGER NOT NULL DEFAULT 0");
  // The default of 1 covers guests and rows that predate the column; CreateUser and PromoteGuest
  // write 0 themselves.
  registry.AddColumn("users", "sms_confirmed", "INTEGER NOT NULL DEFAULT 1");
  registry.AddColumn("users", "blocked", "INTEGER NOT NULL DEFAULT 0");
}

// The end is exclusive: with premiumUntil 1000 the user is premium at 999 and no longer at 1000.
bool IsPremium(const User& u, int64_t now) { return u.premiumUntil > now; }

namespace {

// Read picks these columns by position, so a new one belongs at the end, with a matching line
// there. The ifnull calls turn the nullable columns into the empty strings that User uses.
constexpr const char* kColumns =
    "id, ifnull(phone, ''), ifnull(email, ''), country_id, first_name, surname, middle_name, sex, birthday, "
    "city_id, job_id, hobby_id, instagram, photo_url, coins, guest, premium_until, free_regs, "
    "daily_reward_at, "
    "sms_confirmed, blocked";

// st must be standing on a row selected with kColumns; index 0 is id and index 20 is blocked.
User Read(const Statement& st) {
  User u;
  u.id = st.Int(0);
  u.phone = st.Text(1);
  u.email = st.Text(2);
  u.countryId = st.Text(3);
  u.firstName = st.Text(4);
  u.surname = st.Text(5);
  u.middleName = st.Text(6);
  u.sex = st.Text(7);
  u.birthday = st.Text(8);
  u.cityId = st.Text(9);
  u.jobId = st.Text(10);
  u.hobbyIds = st.Text(11);
  u.instagram = st.Text(12);
  u.photoUrl = st.Text(13);
  u.coins = st.Int(14);
  u.guest = st.Int(15) != 0;
  u.premiumUntil = st.Int(16);
  u.freeRegs = st.Int(17);
  u.dailyRewardAt = st.Int(18);
  u.smsConfirmed = st.Int(19) != 0;
  u.blocked = st.Int(20) != 0;
  return u;
}

// A column name cannot be bound as a parameter, so it is pasted into the SQL and must be a literal
// from this code. The value is bound.
std::optional<User> FindBy(Database& db, const char* column, const DbValue& value) {
  auto st = db.Prepare(std::string("SELECT ") + kColumns + " FROM users WHERE " + column + " = ?");
  st.Bind(1, value);
  if (!st.Step()) return std::nullopt;
  return Read(st);
}

// No random salt here: the same guest id must give the same key each time, or the lookup by
// equality would fail.
std::string GuestKey(std::string_view guestId) { return Sha256Hex(std::string("guest:").append(guestId)); }

// Two accounts without an email would collide on the UNIQUE column if both stored an empty string,
// so empty text becomes NULL.
DbValue TextOrNull(const std::string& s) {
  if (s.empty()) return nullptr;
  return std::string_view(s);
}

}  // namespace

std::optional<User> FindUserById(Database& db, int64_t id) { return FindBy(db, "id", id); }

std::optional<User> FindUserByPhone(Database& db, std::string_view phoneDigits) {
  // User shows a missing phone as an empty string, so an empty key means no phone and matches
  // nobody.
  if (phoneDigits.empty()) return std::nullopt;
  return FindBy(db, "phone", phoneDigits);
}

std::optional<User> FindUserByEmail(Database& db, std::string_view email) {
  if (email.empty()) return std::nullopt;
  // Addresses are stored in lower case, so the key is folded to match. The named string keeps the
  // view valid during the query.
  std::string lower = AsciiLower(email);
  return FindBy(db, "email", std::string_view(lower));
}

std::optional<User> FindGuest(Database& db, std::string_view guestId) {
  if (guestId.empty()) return std::nullopt;
  std::string key = GuestKey(guestId);
  return FindBy(db, "guest_key", std::string_view(key));
}

bool CheckPassword(Database& db, int64_t userId, std::string_view digest) {
  auto st = db.Prepare("SELECT password_salt, password_hash FROM users WHERE id = ?");
  st.Bind(1, userId);
  if (!st.Step()) return false;
  std::string salt = st.Text(0);
  std::string hash = st.Text(1);
  // Guests have neither salt nor hash, so no digest is accepted for them.
  if (salt.empty() || hash.empty()) return false;
  // The digest is folded to lower case as it was when stored, so its hex letters may come in
  // either case. The comparison time does not show how much of the hash matched.
  return ConstantTimeEquals(SaltedHash(salt, AsciiLower(digest)), hash);
}

// A second insert for the same guest id breaks the UNIQUE rule on guest_key, so callers look with
// FindGuest first. Phone and email stay NULL and the password columns empty.
int64_t CreateGuest(Database& db, std::string_view guestId, std::string_view os, int64_t now) {
  std::string key = GuestKey(guestId);
  auto st = db.Prepare("INSERT INTO users(guest_key, guest, coins, os, created_at) VALUES(?, 1, ?, ?, ?)");
  st.Bind(1, key).Bind(2, kStartCoins).Bind(3, os).Bind(4, now);
  st.Run();
  return db.LastInsertId();
}

// daily_reward_at starts at now, so the account counts as having just taken its reward; a guest's
// starts at 0. sms_confirmed is 0 until MarkSmsConfirmed runs.
int64_t CreateUser(Database& db, const Registration& r, int64_t now) {
  std::string salt = RandomHex(16);
  auto st = db.Prepare(
      "INSERT INTO users(phone, email, country_id, password_salt, password_hash, coins, os, created_at, "
      "daily_reward_at, sms_confirmed) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");
  st.Bind(1, TextOrNull(r.phone))
      .Bind(2, TextOrNull(r.email))
      .Bind(3, r.countryId)
      .Bind(4, salt)
      .Bind(5, SaltedHash(salt, AsciiLower(r.passwordDigest)))
      .Bind(6, kStartCoins)
      .Bind(7, r.os)
      .Bind(8, now)
      .Bind(9, now);
  st.Run();
  return db.LastInsertId();
}

// Clearing guest_key means the old guest id no longer finds this account and may be used for a new
// guest. Columns not named here, such as coins and premium_until, keep their values.
void PromoteGuest(Database& db, int64_t userId, const Registration& r) {
  std::string salt = RandomHex(16);
  auto st = db.Prepare(
      "UPDATE users SET phone = ?, email = ?, country_id = ?, password_salt = ?, password_hash = ?, os = ?, "
      "guest = 0, guest_key = NULL, sms_confirmed = 0 WHERE id = ?");
  st.Bind(1, TextOrNull(r.phone))
      .Bind(2, TextOrNull(r.email))
      .Bind(3, r.countryId)
      .Bind(4, salt)
      .Bind(5, SaltedHash(salt, AsciiLower(r.passwordDigest)))
      .Bind(6, r.os)
      .Bind(7, userId);
  st.Run();
}

// All ten fields are replaced, so an empty member clears what was stored; to change one field,
// pass the others with their current values.
void SetProfile(Database& db, int64_t userId, const Profile& p) {
  auto st = db.Prepare(
      "UPDATE users SET first_name = ?, surname = ?, middle_name = ?, sex = ?, birthday = ?, city_id = ?, "
      "job_id = ?, hobby_id = ?, instagram = ?, photo_url = ? WHERE id = ?");
  st.Bind(1, p.firstName)
      .Bind(2, p.surname)
      .Bind(3, p.middleName)
      .Bind(4, p.sex)
      .Bind(5, p.birthday)
      .Bind(6, p.cityId)
      .Bind(7, p.jobId)
      .Bind(8, p.hobbyIds)
      .Bind(9, p.instagram)
      .Bind(10, p.photoUrl)
      .Bind(11, userId);
  st.Run();
}

// Sets the balance itself, not a difference: to add 10 to a balance of 100, pass 110.
void SetCoins(Database& db, int64_t userId, int64_t coins) {
  auto st = db.Prepare("UPDATE users SET coins = ? WHERE id = ?");
  st.Bind(1, coins).Bind(2, userId);
  st.Run();
}

// The new salt changes the stored hash even when the password stays the same. Open sessions are
// not touched; Sessions::CloseUser ends them.
void SetPassword(Database& db, int64_t userId, std::string_view digest) {
  std::string salt = RandomHex(16);
  auto st = db.Prepare("UPDATE users SET password_salt = ?, password_hash = ? WHERE id = ?");
  st.Bind(1, salt).Bind(2, SaltedHash(salt, AsciiLower(digest))).Bind(3, userId);
  st.Run();
}

void MarkSmsConfirmed(Database& db, int64_t userId) {
  auto st = db.Prepare("UPDATE users SET sms_confirmed = 1 WHERE id = ?");
  st.Bind(1, userId);
  st.Run();
}

// Both columns are written together, so a caller changing one must pass the current value of the
// other.
void SetPremium(Database& db, int64_t userId, int64_t premiumUntil, int64_t freeRegs) {
  auto st = db.Prepare("UPDATE users SET premium_until = ?, free_regs = ? WHERE id = ?");
  st.Bind(1, premiumUntil).Bind(2, freeRegs).Bind(3, userId);
  st.Run();
}

void SetBlocked(Database& db, int64_t userId, bool blocked) {
  auto st = db.Prepare("UPDATE users SET blocked = ? WHERE id = ?");
  st.Bind(1, blocked ? 1 : 0).Bind(2, userId);
  st.Run();
}

void SetDailyRewardAt(Database& db, int64_t userId, int64_t at) {
  auto st = db.Prepare("UPDATE users SET daily_reward_at = ? WHERE id = ?");
  st.Bind(1, at).Bind(2, userId);
  st.Run();
}

void DeleteUser(Database& db, int64_t userId) {
  auto st = db.Prepare("DELETE FROM users WHERE id = ?");
  st.Bind(1, userId);
  st.Run();
}

std::string FirstCharacter(std::string_view text) {
  if (text.empty()) return {};
  auto lead = static_cast<unsigned char>(text[0]);
  // The high bits of the first byte give the length: 0xD0 >> 5 is 6, so two bytes. A byte that
  // cannot start a sequence counts as one, and the min below guards against text that ends early.
  size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 1;
  return std::string(text.substr(0, std::min(n, text.size())));
}

std::string ShortName(const User& u) {
  // Anna Smith becomes "Anna S.". The parts are escaped one by one, so the space and full stop
  // stay literal.
  return PercentEncode(u.firstName) + " " + PercentEncode(FirstCharacter(u.surname)) + ".";
}

Json SignInReply(const User& u, int64_t now) {
  Json r = Json::object();
  r["user_id"] = std::to_string(u.id);
  r["my_fio"] = ShortName(u);
  r["my_photo"] = u.photoUrl;
  // Guests skip the SMS step whatever their flag says. sms_required is a number, while
  // userinfo_required and premium are the texts 1 or 0.
  if (!u.guest && !u.smsConfirmed)
    r["sms_required"] = 1;
  else
    r["userinfo_required"] = NeedsUserInfo(u) ? "1" : "0";
  r["premium"] = IsPremium(u, now) ? "1" : "0";
  r["new_coins_value"] = u.coins;
  return r;
}

bool NeedsUserInfo(const User& u) {
  // Middle name, sex, job, hobbies, Instagram and photo may stay empty without making the profile
  // incomplete.
  return u.firstName.empty() || u.surname.empty() || u.birthday.empty() || u.cityId.empty();
}

}  // namespace lumora::devserver
