// Password recovery by SMS code: request a code, sign in with it, set a new password.
#include "devserver/codec.h"
#include "devserver/ops.h"
#include "devserver/sms_codes.h"
#include "devserver/users.h"
#include "devserver/validate.h"

namespace lumora::devserver {
namespace {

constexpr const char* kPurpose = "recovery";

// A signed-in account has nothing to recover; the client answers error 12 by signing out first.
bool SignedInAsMember(OpContext& ctx) {
  if (!ctx.userId) return false;
  auto user = FindUserById(ctx.db, *ctx.userId);
  return user && !user->guest;
}

// One code a minute at most: asking again sooner keeps the code already sent (no SMS flood).
constexpr int64_t kResendAfter = 60;
bool SentJustNow(OpContext& ctx, const std::string& phone) {
  auto st = ctx.db.Prepare("SELECT purpose, created_at, attempts FROM sms_codes WHERE phone = ?");
  st.Bind(1, phone);
  if (!st.Step()) return false;
  return st.Text(0) == kPurpose && ctx.now - st.Int(1) < kResendAfter && st.Int(2) < kSmsCodeAttempts;
}

OpResult GetPasswordRecoveryCode(OpContext& ctx) {
  if (!ctx.Has("phone")) return OpResult::Bad("phone: missing");
  auto phone = PhoneDigits(ctx.Value("phone"));
  if (!phone) return OpResult::Bad("phone: not a phone number");
  if (SignedInAsMember(ctx)) return OpResult::Fail(err::kAlreadySignedIn);
  auto user = FindUserByPhone(ctx.db, *phone);
  if (!user) return OpResult::Fail(err::kNotFound, "no account with this phone");
  if (user->blocked) return OpResult::Fail(err::kUserBlocked);
  if (!SentJustNow(ctx, *phone)) IssueSmsCode(ctx, *phone, kPurpose);
  return OpResult::Ok();
}

// The code stays valid: set_new_password sends it again.
OpResult LoginByCode(OpContext& ctx) {
  for (const char* key : {"phone", "code"})
    if (!ctx.Has(key)) return OpResult::Bad(std::string(key) + ": missing");
  auto phone = PhoneDigits(ctx.Value("phone"));
  if (!phone) return OpResult::Bad("phone: not a phone number");
  if (SignedInAsMember(ctx)) return OpResult::Fail(err::kAlreadySignedIn);
  auto user = FindUserByPhone(ctx.db, *phone);
  // An unknown phone answers like a wrong code, so the reply does not tell the two apart.
  if (!user) return OpResult::Fail(err::kConfirmationFailed, "no account with this phone");
  CodeCheck check = CheckSmsCode(ctx, *phone, kPurpose, ctx.Value("code"), false);
  if (check != CodeCheck::Ok)
    return OpResult::Fail(err::kConfirmationFailed,
                          check == CodeCheck::Wrong ? "wrong code" : "no live code");
  if (user->blocked) return OpResult::Fail(err::kUserBlocked);
  // The code came by SMS, which proves the phone as well as a registration code would.
  if (!user->smsConfirmed) {
    MarkSmsConfirmed(ctx.db, user->id);
    user->smsConfirmed = true;
  }
  ctx.signInAs = user->id;
  Json reply = SignInReply(*user, ctx.now);
  reply["sms_required"] = "0";
  return OpResult::Ok(std::move(reply));
}

OpResult SetNewPassword(OpContext& ctx) {
  for (const char* key : {"new_password", "code"})
    if (!ctx.Has(key)) return OpResult::Bad(std::string(key) + ": missing");
  std::string digest = ctx.Value("new_password");
  if (!IsMd5Digest(digest)) return OpResult::Bad("new_password: not an MD5 digest");
  auto user = FindUserById(ctx.db, *ctx.userId);
  if (!user) return OpResult::Fail(err::kNotSignedIn);
  CodeCheck check = CheckSmsCode(ctx, user->phone, kPurpose, ctx.Value("code"), true);
  if (check != CodeCheck::Ok)
    return OpResult::Fail(err::kConfirmationFailed,
                          check == CodeCheck::Wrong ? "wrong code" : "no live code");
  SetPassword(ctx.db, user->id, digest);
  // Whoever knew the old password is signed out; this client gets a fresh session.
  ctx.signOutEverywhere = user->id;
  ctx.signInAs = user->id;
  return OpResult::Ok(SignInReply(*user, ctx.now));
}

}  // namespace

void RegisterRecoveryArea(Registry& registry) {
  registry.AddOp(OpCode::get_password_recovery_code, Access::Anyone, GetPasswordRecoveryCode);
  registry.AddOp(OpCode::login_by_code, Access::Anyone, LoginByCode);
  registry.AddOp(OpCode::set_new_password, Access::SignedIn, SetNewPassword);
}

}  // namespace lumora::devserver
