// Stored session values of Server.
#include "core/server.h"
#include "core/storage.h"
#include "engine/core/log.h"
#include "engine/platform/md5.h"

namespace lumora {
namespace {

std::string Text(std::string_view key, std::string_view fallback = "") {
  return Storage::Prefs().GetString(key, fallback);
}
void SetText(std::string_view key, const std::string& v) { Storage::Prefs().SetString(key, v); }

bool Bool(std::string_view key) { return Storage::Prefs().GetInt(key).value_or(0) == 1; }
// Session flags are flushed at once: a restart must see them.
void SetBool(std::string_view key, std::string_view name, bool v) {
  engine::Log(fmt::format("[LOG][SERVER] Set {} as {}", name, v ? "True" : "False"));
  auto& prefs = Storage::Prefs();
  prefs.SetInt(key, v ? 1 : 0);
  prefs.Flush();
}

}  // namespace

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

std::string Server::UserPassword() { return Storage::Credentials().Get("user_pass").value_or(""); }
void Server::SetUserPassword(const std::string& v) {
  if (v.empty()) {
    Storage::Credentials().Remove("user_pass");
    return;
  }
  if (!Storage::Credentials().Set("user_pass", v)) engine::Log("[LOG][SERVER] could not store the password");
}

bool Server::IsUserLogined() { return Bool("user_logged"); }
void Server::SetIsUserLogined(bool v) { SetBool("user_logged", "IsUserLogined", v); }
bool Server::IsUserHasFullyRegidtred() { return Bool("user_registred"); }
void Server::SetIsUserHasFullyRegidtred(bool v) { SetBool("user_registred", "IsUserHasFullyRegidtred", v); }
bool Server::IsSmsRequired() { return false; }
void Server::SetIsSmsRequired(bool v) { SetBool("sms_required", "IsSmsRequired", v); }
bool Server::IsPremium() { return Bool("premium"); }
void Server::SetIsPremium(bool v) { SetBool("premium", "IsPremium", v); }

std::string Server::MD5Hash(std::string_view input) { return engine::Md5Hex(input); }

std::string Server::GetErrorDescription(int64_t code) {
  switch (code) {
    case 1: return "Такой операции нет";
    case 2: return "Операция в разработке";
    case 3: return "Неправильные логин/тел/пароль";
    case 4: return "Неверный формат данных в запросе";
    case 5: return "Пользователь заблокирован";
    case 6: return "Пользователь с указанным телефоном (или электронной почтой) уже существует";
    case 7: return "Вы не залогинены";
    case 8: return "Ошибка подтверждения";
    case 9: return "Требуется sms-подтверждение";
    case 10: return "Требуется информация о пользователе";
    case 11: return "Данные не найдены";
    case 12: return "Вы уже вошли";
    case 13: return "Пользователь заблокирован";
    case 14: return "Необходима команда (командный розыгрыш)";
    case 15: return "Команда уже существует";
    case 16: return "Команда не существует";
    case 17: return "Команда заполнена";
    case 18: return "Не достаточно монет";
    case 19: return "Код существует";
    case 20: return "Код не найден";
    case 21: return "Создатель команды не может выйти из розыгрыша";
    default: return "";
  }
}

}  // namespace lumora
