// Sign-in, registration and the user's own record.
#include <fmt/format.h>

#include "devserver/codec.h"
#include "devserver/crypto.h"
#include "devserver/ops.h"
#include "devserver/sessions.h"
#include "devserver/users.h"

namespace lumora::devserver {
namespace {

constexpr const char* kCountriesSchema = R"sql(
CREATE TABLE IF NOT EXISTS countries(
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL,
  code TEXT NOT NULL,
  mnemo TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0
);
)sql";

// Codes sent by SMS, kept only as salted digests until they are confirmed.
constexpr const char* kSmsCodesSchema = R"sql(
CREATE TABLE IF NOT EXISTS sms_codes(
  phone TEXT PRIMARY KEY,
  purpose TEXT NOT NULL,
  code_salt TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
)sql";

constexpr int kSmsCodeDigits = 4;
constexpr size_t kMinPhoneDigits = 5;

void SeedCountries(Database& db, int64_t) {
  struct Country {
    int id;
    const char* title;
    const char* code;
    const char* mnemo;
  };
  static constexpr Country kCountries[] = {
      {1, "Россия", "+7", "ru"},      {2, "Казахстан", "+7", "kz"}, {3, "Беларусь", "+375", "by"},
      {4, "Украина", "+380", "ua"},   {5, "Армения", "+374", "am"}, {6, "Узбекистан", "+998", "uz"},
  };
  int sort = 0;
  for (const auto& c : kCountries) {
    auto st = db.Prepare("INSERT OR IGNORE INTO countries(id, title, code, mnemo, sort) VALUES(?, ?, ?, ?, ?)");
    st.Bind(1, c.id).Bind(2, c.title).Bind(3, c.code).Bind(4, c.mnemo).Bind(5, sort++);
    st.Run();
  }
}

void SeedDemoUser(Database& db, int64_t now) {
  Registration r{"79990000001", "demo@lumora.test", "1", Md5Hex("secret1"), "1"};
  int64_t id = CreateUser(db, r, now);
  Profile p;
  p.firstName = "Иван";
  p.surname = "Петров";
  p.middleName = "Сергеевич";
  p.sex = "1";
  p.birthday = "631152000";  // 1990-01-01
  p.cityId = "1";
  p.jobId = "2";
  p.hobbyIds = "1,3";
  SetProfile(db, id, p);
  SetCoins(db, id, 150);
}

Json SignInReply(const User& u) {
  return Json{{"user_id", std::to_string(u.id)},
              {"my_fio", ShortName(u)},
              {"my_photo", u.photoUrl},
              {"userinfo_required", NeedsUserInfo(u) ? "1" : "0"},
              {"premium", u.premium ? "1" : "0"},
              {"new_coins_value", u.coins}};
}

// The account whose password matches: by phone first, then by e-mail.
std::optional<User> FindByCredentials(Database& db, const std::string& phone, const std::string& email,
                                      const std::string& digest) {
  for (auto candidate : {FindUserByPhone(db, phone), FindUserByEmail(db, email)}) {
    if (candidate && CheckPassword(db, candidate->id, digest)) return candidate;
  }
  return std::nullopt;
}

OpResult Login(OpContext& ctx) {
  std::string phone = DigitsOnly(ctx.Value("phone"));
  std::string email = AsciiLower(ctx.Value("email"));
  std::string guestId = ctx.Value("guest_id");
  std::optional<User> user;
  if (phone.empty() && email.empty()) {
    if (guestId.empty()) return OpResult::Fail(err::kWrongCredentials);
    user = FindGuest(ctx.db, guestId);
    if (!user) user = FindUserById(ctx.db, CreateGuest(ctx.db, guestId, ctx.Value("os"), ctx.now));
  } else {
    user = FindByCredentials(ctx.db, phone, email, ctx.Value("password"));
  }
  if (!user) return OpResult::Fail(err::kWrongCredentials);
  ctx.signInAs = user->id;
  return OpResult::Ok(SignInReply(*user));
}

OpResult Logout(OpContext& ctx) {
  ctx.signOut = true;
  return OpResult::Ok();
}

OpResult CheckPhone(OpContext& ctx) {
  std::string phone = DigitsOnly(ctx.Value("phone"));
  if (phone.empty()) return OpResult::Fail(err::kBadData);
  return OpResult::Ok(Json{{"is_used", FindUserByPhone(ctx.db, phone) ? 1 : 0}});
}

void SendSmsCode(OpContext& ctx, const std::string& phone, std::string_view purpose) {
  std::string code = RandomDigits(kSmsCodeDigits);
  std::string salt = RandomHex(16);
  auto st = ctx.db.Prepare(
      "INSERT INTO sms_codes(phone, purpose, code_salt, code_hash, created_at) VALUES(?, ?, ?, ?, ?) "
      "ON CONFLICT(phone) DO UPDATE SET purpose = excluded.purpose, code_salt = excluded.code_salt, "
      "code_hash = excluded.code_hash, created_at = excluded.created_at");
  st.Bind(1, phone).Bind(2, purpose).Bind(3, salt).Bind(4, SaltedHash(salt, code)).Bind(5, ctx.now);
  st.Run();
  ctx.sms.Send(phone, code);
}

OpResult Register(OpContext& ctx) {
  Registration r;
  r.phone = DigitsOnly(ctx.Value("phone"));
  r.email = AsciiLower(ctx.Value("email"));
  r.countryId = ctx.Value("country_id");
  r.passwordDigest = AsciiLower(ctx.Value("password"));
  r.os = ctx.Value("os");
  if (r.phone.size() < kMinPhoneDigits || !IsLowerHex(r.passwordDigest, 32)) return OpResult::Fail(err::kBadData);

  std::optional<User> current;
  if (ctx.userId) current = FindUserById(ctx.db, *ctx.userId);
  if (current && !current->guest) return OpResult::Fail(err::kAlreadySignedIn);
  if (FindUserByPhone(ctx.db, r.phone) || FindUserByEmail(ctx.db, r.email)) return OpResult::Fail(err::kUserExists);

  // A guest who registers keeps its account: the session's guest, or the one its guest id names.
  std::optional<User> guest = current;
  if (!guest) guest = FindGuest(ctx.db, ctx.Value("guest_id"));

  Transaction tx(ctx.db);
  int64_t id = 0;
  if (guest) {
    id = guest->id;
    PromoteGuest(ctx.db, id, r);
  } else {
    id = CreateUser(ctx.db, r, ctx.now);
  }
  SendSmsCode(ctx, r.phone, "register");
  tx.Commit();

  auto user = FindUserById(ctx.db, id);
  ctx.signInAs = id;
  return OpResult::Ok(Json{{"user_id", std::to_string(id)},
                           {"userinfo_required", user && NeedsUserInfo(*user) ? "1" : "0"}});
}

OpResult GetMyInfo(OpContext& ctx) {
  auto user = FindUserById(ctx.db, *ctx.userId);
  if (!user) return OpResult::Fail(err::kNotSignedIn);
  const User& u = *user;
  Json r = Json::object();
  r["id"] = std::to_string(u.id);
  r["first_name"] = PercentEncode(u.firstName);
  r["surname"] = PercentEncode(u.surname);
  r["middle_name"] = PercentEncode(u.middleName);
  r["sex"] = u.sex;
  r["birthday"] = u.birthday;
  r["city_id"] = u.cityId;
  r["job_id"] = u.jobId;
  r["hobby_id"] = u.hobbyIds;
  r["instagram"] = PercentEncode(u.instagram);
  r["photo_url"] = u.photoUrl;
  r["plays_count"] = "0";
  r["subscriptions_count"] = "0";
  r["subscribers_count"] = "0";
  r["good_deals_count"] = "0";
  r["phone"] = u.phone.empty() ? std::string() : PercentEncode("+" + u.phone);
  r["email"] = u.email;
  r["coins"] = std::to_string(u.coins);
  r["premium"] = u.premium ? "1" : "0";
  r["guest"] = u.guest ? "1" : "0";
  r["photos"] = Json::array();
  return OpResult::Ok(std::move(r));
}

OpResult GetCountries(OpContext& ctx) {
  Json list = Json::array();
  auto st = ctx.db.Prepare("SELECT id, title, mnemo, code FROM countries ORDER BY sort, id");
  while (st.Step())
    list.push_back(
        Json{{"id", std::to_string(st.Int(0))}, {"title", st.Text(1)}, {"mnemo", st.Text(2)}, {"code", st.Text(3)}});
  return OpResult::Ok(Json{{"countries", std::move(list)}});
}

}  // namespace

void RegisterAccountArea(Registry& registry) {
  registry.AddSchema(kUsersSchema);
  registry.AddSchema(kCountriesSchema);
  registry.AddSchema(kSmsCodesSchema);
  registry.AddSeed("countries", SeedCountries);
  registry.AddSeed("demo_user", SeedDemoUser);

  registry.AddOp(OpCode::login, Access::Anyone, Login);
  registry.AddOp(OpCode::logout, Access::Anyone, Logout);
  registry.AddOp(OpCode::check_phone, Access::Anyone, CheckPhone);
  registry.AddOp(OpCode::register_, Access::Anyone, Register);
  registry.AddOp(OpCode::get_my_info, Access::SignedIn, GetMyInfo);
  registry.AddOp(OpCode::get_countries, Access::Anyone, GetCountries);
}

}  // namespace lumora::devserver
