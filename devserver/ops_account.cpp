// Sign-in, registration with its SMS confirmation, and the country list of the phone step.
#include <fmt/format.h>

#include "devserver/codec.h"
#include "devserver/crypto.h"
#include "devserver/ops.h"
#include "devserver/sms_codes.h"
#include "devserver/users.h"
#include "devserver/validate.h"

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

constexpr int64_t kDay = 24 * 60 * 60;

void SeedCountries(Database& db, const SeedContext&) {
  struct Country {
    int id;
    const char* title;
    const char* code;
    const char* mnemo;
  };
  static constexpr Country kCountries[] = {
      {1, "Россия", "+7", "ru"},    {2, "Казахстан", "+7", "kz"}, {3, "Беларусь", "+375", "by"},
      {4, "Украина", "+380", "ua"}, {5, "Армения", "+374", "am"}, {6, "Узбекистан", "+998", "uz"},
  };
  int sort = 0;
  for (const auto& c : kCountries) {
    auto st =
        db.Prepare("INSERT OR IGNORE INTO countries(id, title, code, mnemo, sort) VALUES(?, ?, ?, ?, ?)");
    st.Bind(1, c.id).Bind(2, c.title).Bind(3, c.code).Bind(4, c.mnemo).Bind(5, sort++);
    st.Run();
  }
}

int64_t AddDemoUser(Database& db, const SeedContext& seed, const char* phone, const char* email) {
  Registration r{phone, email, "1", Md5Hex(seed.settings.demoPassword), "1"};
  int64_t id = CreateUser(db, r, seed.now);
  MarkSmsConfirmed(db, id);
  return id;
}

// The first demo account: a complete profile whose daily reward was taken at the first start.
void SeedDemoUser(Database& db, const SeedContext& seed) {
  if (seed.settings.demoPassword.empty()) return;
  int64_t id = AddDemoUser(db, seed, "79990000001", "demo@lumora.test");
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

// One account for each state the sign-in steps branch on.
void SeedMoreDemoUsers(Database& db, const SeedContext& seed) {
  if (seed.settings.demoPassword.empty()) return;
  // Premium for a month with free registrations, and a daily reward waiting.
  int64_t anna = AddDemoUser(db, seed, "79990000002", "anna@lumora.test");
  Profile p;
  p.firstName = "Анна";
  p.surname = "Смирнова";
  p.middleName = "Олеговна";
  p.sex = "0";
  p.birthday = "803174400";  // 1995-06-15
  p.cityId = "2";
  p.jobId = "5";
  p.hobbyIds = "2,4,6";
  p.instagram = "anna.smirnova";
  SetProfile(db, anna, p);
  SetCoins(db, anna, 420);
  SetPremium(db, anna, seed.now + 30 * kDay, 3);
  SetDailyRewardAt(db, anna, 0);

  // Registered and confirmed, profile not filled in yet.
  AddDemoUser(db, seed, "79990000003", "");

  // Registered, SMS code never entered.
  Registration pending{"79990000004", "", "1", Md5Hex(seed.settings.demoPassword), "2"};
  CreateUser(db, pending, seed.now);

  // Blocked by a moderator.
  int64_t blocked = AddDemoUser(db, seed, "79990000005", "");
  Profile b;
  b.firstName = "Сергей";
  b.surname = "Кузнецов";
  b.sex = "1";
  b.birthday = "567993600";  // 1988-01-01
  b.cityId = "5";
  SetProfile(db, blocked, b);
  SetBlocked(db, blocked, true);
}

// The account whose password matches: by phone first, then by e-mail.
std::optional<User> FindByCredentials(Database& db, const std::string& phone, const std::string& email,
                                      const std::string& digest) {
  for (auto candidate : {FindUserByPhone(db, phone), FindUserByEmail(db, email)}) {
    if (candidate && CheckPassword(db, candidate->id, digest)) return candidate;
  }
  return std::nullopt;
}

std::optional<OpResult> CheckOs(const OpContext& ctx) {
  if (ctx.Has("os") && !IsOs(ctx.Value("os"))) return OpResult::Bad("os: not \"1\" or \"2\"");
  return std::nullopt;
}

// A code that can still be entered: signing in again does not send another one, so a
// restart of the app between registration and its SMS step keeps the code the user holds.
bool HasLiveCode(OpContext& ctx, const std::string& phone, std::string_view purpose) {
  auto st = ctx.db.Prepare("SELECT purpose, created_at, attempts FROM sms_codes WHERE phone = ?");
  st.Bind(1, phone);
  if (!st.Step()) return false;
  return st.Text(0) == purpose && ctx.now - st.Int(1) <= kSmsCodeLifetime && st.Int(2) < kSmsCodeAttempts;
}

// Every way a login can fail to name an account is error 3, so the reply tells nobody which
// part was wrong, and a stored sign-in that fails sends the user to the sign-in page.
OpResult Login(OpContext& ctx) {
  if (auto bad = CheckOs(ctx)) return *bad;
  std::string phoneText = ctx.Value("phone");
  std::string email = AsciiLower(ctx.Value("email"));
  std::string guestId = ctx.Value("guest_id");
  std::optional<User> user;
  if (phoneText.empty() && email.empty()) {
    if (guestId.empty()) return OpResult::Fail(err::kWrongCredentials, "no phone, email or guest_id");
    if (!IsMd5Digest(guestId)) return OpResult::Bad("guest_id: not an MD5 digest");
    guestId = AsciiLower(guestId);
    user = FindGuest(ctx.db, guestId);
    if (!user) user = FindUserById(ctx.db, CreateGuest(ctx.db, guestId, ctx.Value("os"), ctx.now));
  } else {
    std::string digest = ctx.Value("password");
    if (!IsMd5Digest(digest)) return OpResult::Fail(err::kWrongCredentials, "password: not an MD5 digest");
    std::string phone = PhoneDigits(phoneText).value_or(std::string());
    user = FindByCredentials(ctx.db, phone, email, digest);
  }
  if (!user) return OpResult::Fail(err::kWrongCredentials);
  if (user->blocked) return OpResult::Fail(err::kUserBlocked);
  // An account that never confirmed its phone gets a new code for the SMS step.
  if (!user->guest && !user->smsConfirmed && !HasLiveCode(ctx, user->phone, "register"))
    IssueSmsCode(ctx, user->phone, "register");
  ctx.signInAs = user->id;
  return OpResult::Ok(SignInReply(*user, ctx.now));
}

OpResult Logout(OpContext& ctx) {
  ctx.signOut = true;
  return OpResult::Ok();
}

OpResult CheckPhone(OpContext& ctx) {
  if (!ctx.Has("phone")) return OpResult::Bad("phone: missing");
  auto phone = PhoneDigits(ctx.Value("phone"));
  if (!phone) return OpResult::Bad("phone: not a phone number");
  return OpResult::Ok(Json{{"is_used", FindUserByPhone(ctx.db, *phone) ? 1 : 0}});
}

bool CountryExists(Database& db, int64_t id) {
  auto st = db.Prepare("SELECT 1 FROM countries WHERE id = ?");
  st.Bind(1, id);
  return st.Step();
}

OpResult Register(OpContext& ctx) {
  if (auto bad = CheckOs(ctx)) return *bad;
  if (!ctx.Has("phone")) return OpResult::Bad("phone: missing");
  if (!ctx.Has("password")) return OpResult::Bad("password: missing");
  auto phone = PhoneDigits(ctx.Value("phone"));
  if (!phone) return OpResult::Bad("phone: not a phone number");
  Registration r;
  r.phone = *phone;
  r.passwordDigest = AsciiLower(ctx.Value("password"));
  if (!IsMd5Digest(r.passwordDigest)) return OpResult::Bad("password: not an MD5 digest");
  r.email = AsciiLower(ctx.Value("email"));
  if (!IsEmail(r.email)) return OpResult::Bad("email: not an address");
  // "" when the chosen dialling code names no country.
  r.countryId = ctx.Value("country_id");
  if (!r.countryId.empty()) {
    auto country = PositiveId(r.countryId);
    if (!country || !CountryExists(ctx.db, *country)) return OpResult::Bad("country_id: no such country");
  }
  std::string guestId = ctx.Value("guest_id");
  if (!guestId.empty() && !IsMd5Digest(guestId)) return OpResult::Bad("guest_id: not an MD5 digest");
  r.os = ctx.Value("os");

  std::optional<User> current;
  if (ctx.userId) current = FindUserById(ctx.db, *ctx.userId);
  if (current && !current->guest) return OpResult::Fail(err::kAlreadySignedIn);
  if (FindUserByPhone(ctx.db, r.phone) || FindUserByEmail(ctx.db, r.email))
    return OpResult::Fail(err::kUserExists);

  // A guest who registers keeps its account: the session's guest, or the one its guest id names.
  std::optional<User> guest = current;
  if (!guest && !guestId.empty()) guest = FindGuest(ctx.db, AsciiLower(guestId));

  Transaction tx(ctx.db);
  int64_t id = 0;
  if (guest) {
    id = guest->id;
    PromoteGuest(ctx.db, id, r);
  } else {
    id = CreateUser(ctx.db, r, ctx.now);
  }
  IssueSmsCode(ctx, r.phone, "register");
  tx.Commit();

  auto user = FindUserById(ctx.db, id);
  if (!user) return OpResult::Fail(err::kNotFound, "the new account is gone");
  ctx.signInAs = id;
  Json reply = SignInReply(*user, ctx.now);
  reply["userinfo_required"] = NeedsUserInfo(*user) ? "1" : "0";
  return OpResult::Ok(std::move(reply));
}

OpResult ConfirmRegistration(OpContext& ctx) {
  if (!ctx.Has("code")) return OpResult::Bad("code: missing");
  auto user = FindUserById(ctx.db, *ctx.userId);
  if (!user) return OpResult::Fail(err::kNotSignedIn);
  if (user->guest || user->smsConfirmed)
    return OpResult::Fail(err::kConfirmationFailed, "nothing to confirm");
  CodeCheck check = CheckSmsCode(ctx, user->phone, "register", ctx.Value("code"), true);
  if (check != CodeCheck::Ok)
    return OpResult::Fail(err::kConfirmationFailed,
                          check == CodeCheck::Wrong ? "wrong code" : "no live code");
  MarkSmsConfirmed(ctx.db, user->id);
  user->smsConfirmed = true;
  Json reply = SignInReply(*user, ctx.now);
  reply["sms_required"] = "0";
  return OpResult::Ok(std::move(reply));
}

OpResult GetCountries(OpContext& ctx) {
  Json list = Json::array();
  auto st = ctx.db.Prepare("SELECT id, title, mnemo, code FROM countries ORDER BY sort, id");
  while (st.Step())
    list.push_back(Json{{"id", std::to_string(st.Int(0))},
                        {"title", st.Text(1)},
                        {"mnemo", st.Text(2)},
                        {"code", st.Text(3)}});
  return OpResult::Ok(Json{{"countries", std::move(list)}});
}

}  // namespace

void RegisterAccountArea(Registry& registry) {
  registry.AddSchema(kUsersSchema);
  RegisterUserColumns(registry);
  registry.AddSchema(kCountriesSchema);
  RegisterSmsCodes(registry);
  registry.AddSeed("countries", SeedCountries);
  registry.AddSeed("demo_user", SeedDemoUser);
  registry.AddSeed("demo_users", SeedMoreDemoUsers);

  registry.AddOp(OpCode::login, Access::Anyone, Login);
  // silent_logout arrives as logout: both share wire number 9.
  registry.AddOp(OpCode::logout, Access::Anyone, Logout);
  registry.AddOp(OpCode::check_phone, Access::Anyone, CheckPhone);
  registry.AddOp(OpCode::register_, Access::Anyone, Register);
  registry.AddOp(OpCode::confirm_registration, Access::SignedIn, ConfirmRegistration);
  registry.AddOp(OpCode::get_countries, Access::Anyone, GetCountries);
}

}  // namespace lumora::devserver
