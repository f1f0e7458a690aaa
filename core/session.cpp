// Stored session values of Server.
#include "core/protocol/error_code.h"
#include "core/server.h"
#include "core/storage.h"
#include "engine/core/log.h"
#include "engine/platform/md5.h"

namespace lumora {
namespace {

// The fallback is returned for a key that is not stored, so callers cannot tell a missing value
// from a stored one equal to it.
std::string Text(std::string_view key, std::string_view fallback = "") {
  return Storage::Prefs().GetString(key, fallback);
}
// Unlike SetBool this does not flush, so the write alone does not force the value out to storage.
void SetText(std::string_view key, const std::string& v) { Storage::Prefs().SetString(key, v); }

// Only a stored 1 is true; a missing key or another number reads as false.
bool Bool(std::string_view key) { return Storage::Prefs().GetInt(key).value_or(0) == 1; }
// Session flags are flushed at once: a restart must see them.
void SetBool(std::string_view key, std::string_view name, bool v) {
  engine::Log(fmt::format("[LOG][SERVER] Set {} as {}", name, v ? "True" : "False"));
  auto& prefs = Storage::Prefs();
  prefs.SetInt(key, v ? 1 : 0);
  // Every flag setter pays for a flush, so a reply that changes three flags flushes three times.
  prefs.Flush();
}

}  // namespace

// Before an id is stored this returns the word "unregistred", not an empty string, so testing for
// empty does not detect a user without an id.
std::string Server::UserId() { return Text("user_id", "unregistred"); }
void Server::SetUserId(const std::string& v) { SetText("user_id", v); }
std::string Server::UserName() { return Text("user_name"); }
void Server::SetUserName(const std::string& v) { SetText("user_name", v); }
std::string Server::UserPhoto() { return Text("user_photo"); }
void Server::SetUserPhoto(const std::string& v) { SetText("user_photo", v); }
std::string Server::UserPhone() { return Text("user_phone"); }
void Server::SetUserPhone(const std::string& v) { SetText("user_phone", v); }
std::string Server::UserMail() { return Text("user_mail"); }
void Server::SetUserMail(const std::string& v) { SetText("user_mail", v); }

// A missing entry and an empty password look the same to the caller: both give "".
std::string Server::UserPassword() { return Storage::Credentials().Get("user_pass").value_or(""); }
void Server::SetUserPassword(const std::string& v) {
  // An empty value deletes the entry instead of storing an empty secret, and UserPassword then
  // returns "" again.
  if (v.empty()) {
    Storage::Credentials().Remove("user_pass");
    return;
  }
  // A failed write is only logged. The caller gets no result, so it cannot assume that the
  // password will be there for a later sign-in.
  if (!Storage::Credentials().Set("user_pass", v)) engine::Log("[LOG][SERVER] could not store the password");
}

// This is the locally stored flag, not a question to the back end. Server's reply handling sets it
// on login and clears it on logout, and SilentLogin reads it to decide whether to sign in again.
bool Server::IsUserLogined() { return Bool("user_logged"); }
void Server::SetIsUserLogined(bool v) { SetBool("user_logged", "IsUserLogined", v); }
bool Server::IsUserHasFullyRegidtred() { return Bool("user_registred"); }
// ApplySideEffects calls this with true when the reply's userinfo_required is "0".
void Server::SetIsUserHasFullyRegidtred(bool v) { SetBool("user_registred", "IsUserHasFullyRegidtred", v); }
bool Server::IsSmsRequired() { return false; }
void Server::SetIsSmsRequired(bool v) { SetBool("sms_required", "IsSmsRequired", v); }
bool Server::IsPremium() { return Bool("premium"); }
void Server::SetIsPremium(bool v) { SetBool("premium", "IsPremium", v); }

std::string Server::MD5Hash(std::string_view input) { return engine::Md5Hex(input); }

// Maps a numeric error code to the Russian text for the user. An unlisted code gives an empty
// string, so callers need their own wording for that case.
std::string Server::GetErrorDescription(int64_t code) {
  switch (static_cast<ErrorCode>(code)) {
    case ErrorCode::NoSuchOperation:
      return "Такой операции нет";
    case ErrorCode::InDevelopment:
      return "Операция в разработке";
    case ErrorCode::WrongCredentials:
      return "Неправильные логин/тел/пароль";
    case ErrorCode::BadData:
      return "Неверный формат данных в запросе";
    case ErrorCode::UserBlocked:
      return "Пользователь заблокирован";
    case ErrorCode::UserExists:
      return "Пользователь с указанным телефоном (или электронной почтой) уже существует";
    case ErrorCode::NotLoggedIn:
      return "Вы не залогинены";
    case ErrorCode::ConfirmationFailed:
      return "Ошибка подтверждения";
    case ErrorCode::SmsRequired:
      return "Требуется sms-подтверждение";
    case ErrorCode::UserInfoRequired:
      return "Требуется информация о пользователе";
    case ErrorCode::NotFound:
      return "Данные не найдены";
    case ErrorCode::AlreadyLoggedIn:
      return "Вы уже вошли";
    // Shares its text with UserBlocked, so the message cannot tell the two codes apart; compare
    // the codes instead.
    case ErrorCode::UserBanned:
      return "Пользователь заблокирован";
    case ErrorCode::TeamRequired:
      return "Необходима команда (командный розыгрыш)";
    case ErrorCode::TeamExists:
      return "Команда уже существует";
    case ErrorCode::NoSuchTeam:
      return "Команда не существует";
    case ErrorCode::TeamFull:
      return "Команда заполнена";
    case ErrorCode::NotEnoughCoins:
      return "Не достаточно монет";
    case ErrorCode::CodeExists:
      return "Код существует";
    case ErrorCode::CodeNotFound:
      return "Код не найден";
    case ErrorCode::TeamCreatorCannotLeave:
      return "Создатель команды не может выйти из розыгрыша";
    default:
      return "";
  }
}

}  // namespace lumora
