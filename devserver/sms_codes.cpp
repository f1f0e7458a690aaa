/*
 * Issues and checks one-time SMS codes, with one row per phone. IssueSmsCode stores a salted hash
 * and hands the plain code to the outbox; CheckSmsCode compares against that row, counts wrong
 * guesses and drops the row once it is expired, used up or consumed. Both need the table and
 * column that RegisterSmsCodes declares.
 */
#include "devserver/sms_codes.h"

#include "devserver/crypto.h"
#include "devserver/sessions.h"

namespace lumora::devserver {
namespace {

// Kept only as salted digests, like passwords.
constexpr const char* kSmsCodesSchema = R"sql(
CREATE TABLE IF NOT EXISTS sms_codes(
  phone TEXT PRIMARY KEY,
  purpose TEXT NOT NULL,
  code_salt TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
)sql";

}  // namespace

void RegisterSmsCodes(Registry& registry) {
  registry.AddSchema(kSmsCodesSchema);
  // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so this column is declared
  // separately.
  registry.AddColumn("sms_codes", "attempts", "INTEGER NOT NULL DEFAULT 0");
}

void IssueSmsCode(OpContext& ctx, const std::string& phoneDigits, std::string_view purpose) {
  std::string code = RandomDigits(kSmsCodeDigits);
  std::string salt = RandomHex(16);
  // The conflict branch replaces the purpose too, so a recovery code cancels a pending register
  // code, and the new code starts with 0 attempts.
  auto st = ctx.db.Prepare(
      "INSERT INTO sms_codes(phone, purpose, code_salt, code_hash, created_at, attempts) VALUES(?, ?, ?, ?, "
      "?, 0) "
      "ON CONFLICT(phone) DO UPDATE SET purpose = excluded.purpose, code_salt = excluded.code_salt, "
      "code_hash = excluded.code_hash, created_at = excluded.created_at, attempts = 0");
  st.Bind(1, phoneDigits).Bind(2, purpose).Bind(3, salt).Bind(4, SaltedHash(salt, code)).Bind(5, ctx.now);
  st.Run();
  ctx.sms.Send(phoneDigits, code);
}

CodeCheck CheckSmsCode(OpContext& ctx, const std::string& phoneDigits, std::string_view purpose,
                       std::string_view code, bool consume) {
  if (phoneDigits.empty()) return CodeCheck::None;
  auto st = ctx.db.Prepare(
      "SELECT purpose, code_salt, code_hash, created_at, attempts FROM sms_codes WHERE phone = ?");
  st.Bind(1, phoneDigits);
  // A code issued for another purpose reads as None and costs no attempt.
  if (!st.Step() || st.Text(0) != purpose) return CodeCheck::None;
  std::string salt = st.Text(1), hash = st.Text(2);
  int64_t createdAt = st.Int(3), attempts = st.Int(4);
  // A code exactly 600 seconds old still counts; at 601 it is dropped.
  if (ctx.now - createdAt > kSmsCodeLifetime || attempts >= kSmsCodeAttempts) {
    DropSmsCodes(ctx.db, phoneDigits);
    return CodeCheck::None;
  }
  if (!ConstantTimeEquals(SaltedHash(salt, code), hash)) {
    // With 4 attempts stored, this fifth wrong guess deletes the row. The answer is still Wrong,
    // and the next check gives None.
    if (attempts + 1 >= kSmsCodeAttempts) {
      DropSmsCodes(ctx.db, phoneDigits);
    } else {
      auto up = ctx.db.Prepare("UPDATE sms_codes SET attempts = attempts + 1 WHERE phone = ?");
      up.Bind(1, phoneDigits);
      up.Run();
    }
    return CodeCheck::Wrong;
  }
  // Without consume the row stays, so the same code can be checked again in a later step.
  if (consume) DropSmsCodes(ctx.db, phoneDigits);
  return CodeCheck::Ok;
}

void DropSmsCodes(Database& db, const std::string& phoneDigits) {
  auto st = db.Prepare("DELETE FROM sms_codes WHERE phone = ?");
  st.Bind(1, phoneDigits);
  st.Run();
}

}  // namespace lumora::devserver
