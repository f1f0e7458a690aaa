/*
 * Sends the sign-in page's requests and turns their replies into events for the page. Each sender
 * first resets the request with its type and operation, then adds data, then calls MakeRequest;
 * replies come back through Respond, which picks the handling by operation code. The country list
 * lives in the shared holder: the constructor empties it, CountriesArrived fills it, and
 * OnGetPhoneCodes tells listeners that it can be shown.
 */
#include "account/login_request.h"

#include "account/account_util.h"
#include "account/countries_codes.h"
#include "account/login_controller.h"
#include "account/registration_sub_page.h"
#include "core/app_data.h"
#include "core/init_connection_request.h"
#include "engine/core/log.h"
#include "engine/ui/input_field.h"
#include "ui/pickers.h"

namespace lumora {

using account::FieldText;

LoginRequest::LoginRequest(CountriesCodes* holder) : CountriesCodesHolder(holder) {
  if (CountriesCodesHolder) CountriesCodesHolder->Countries.clear();
}

void LoginRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

void LoginRequest::GetCountries() {
  engine::Log("[LOG][SERVER] GetCountries");
  // A filled list is announced at once, so repeated calls do not send the request again.
  if (CountriesCodesHolder && !CountriesCodesHolder->Countries.empty()) {
    InitCodesRoller();
    return;
  }
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_countries);
  MakeRequest();
}

void LoginRequest::InitCodesRoller() {
  engine::Log("[LOG][CODES] NEED INIT ROLLER!");
  OnGetPhoneCodes();
}

void LoginRequest::TryConfirmSms() {
  std::string code = LoginController ? FieldText(LoginController->Sms) : std::string();
  // A missing controller gives an empty code, which ends in the popup as well. Three characters
  // are refused, four are sent.
  if (account::CharCount(code) < 4) {
    ShowErrorPopup(account::L("Введите код из смс"), {});
    return;
  }
  SetRequestTypeAndResetData(RequestType::POST, OpCode::confirm_registration);
  AddData("code", code);
  MakeRequest();
}

void LoginRequest::TrySetUserData() {
  auto* page = RegisterUserData;
  if (!page) {
    engine::Log("[LOG][REG] no personal data step");
    return;
  }
  if (!page->AllFieldsFilled()) {
    account::ShowNotice("Упс...", "Все поля обязательны для заполнения!");
    return;
  }
  if (!page->ConfirmDate()) return;  // the date does not exist; the popup says so
  SetRequestTypeAndResetData(RequestType::POST, OpCode::set_user_data);
  AddData("first_name", page->FirstName());
  AddData("surname", page->Surname());
  AddData("birthday", page->GetDate());
  AddData("city_id", page->GetCityId());
  // Typed on the same step; dropping them would lose what the user entered.
  if (auto middle = page->MiddleNameText(); !middle.empty()) AddData("middle_name", middle);
  if (auto insta = page->InstagramText(); !insta.empty()) AddData("instagram", insta);
  MakeRequest();
}

void LoginRequest::GuestLogin() {
  // Set before sending, because Respond reads the mode to tell a guest's login reply from that of
  // a stored user.
  AppData::SetGuestMode(true);
  SetRequestTypeAndResetData(RequestType::POST, OpCode::login);
  AddData("guest_id", AppData::GetGuestUserId());
  AddData("os", OsCode());
  MakeRequest();
}

void LoginRequest::TryLogin() {
  if (AppData::GuestMode()) return;
  SetRequestTypeAndResetData(RequestType::POST, OpCode::login);
  std::string phone = Server::UserPhone();
  engine::Log("loginPhone --- phone, serverUserPhone " + phone);
  AddData("phone", phone);
  AddData("email", Server::UserMail());
  AddData("password", Server::MD5Hash(Server::UserPassword()));
  AddData("os", OsCode());
  MakeRequest();
}

void LoginRequest::Respond(const ServerRespond& r) {
  static const Json kNoReply = Json::object();
  // A reply without data is read as an empty object, so the handlers get a valid reference and
  // treat it like a reply with missing keys.
  const Json& reply = r.data ? *r.data : kNoReply;
  switch (r.opCode) {
    case OpCode::get_countries:
      CountriesArrived(reply);
      break;
    case OpCode::confirm_registration:
      // Guest mode ends before the event is raised, so listeners already see it switched off.
      AppData::SetGuestMode(false);
      OnRegistrationConfirmed();
      break;
    case OpCode::set_user_data:
      Server::SetIsUserHasFullyRegidtred(true);
      OnSetUserData();
      break;
    case OpCode::login:
      if (AppData::GuestMode()) OnRegistrationConfirmed();
      break;
    default:
      break;
  }
}

void LoginRequest::CountriesArrived(const Json& reply) {
  const Json* list = Find(reply, "countries");
  // Checked before the clear below, so a malformed reply keeps the list held so far.
  if (!list || !list->is_array()) {
    engine::Log("[LOG][CODES] get_countries answered without a list of countries");
    return;
  }
  if (!CountriesCodesHolder) return;
  auto& countries = CountriesCodesHolder->Countries;
  countries.clear();
  for (const auto& entry : *list) {
    auto id = AsTextAt(entry, "id");
    auto title = AsTextAt(entry, "title");
    auto mnemo = AsTextAt(entry, "mnemo");
    auto code = AsTextAt(entry, "code");
    // Skipped entries leave no gap: if the second of three is incomplete, the third gets index 1,
    // and that is the index the picker uses for it.
    if (!id || !title || !mnemo || !code) {
      engine::Logf("[LOG][CODES] a country without id, title, mnemo or code skipped: {}", Dump(entry));
      continue;
    }
    countries.push_back({*id, *title, *mnemo, *code});
  }
  InitCodesRoller();
}

void LoginRequest::OnUnreachable(OpCode op) {
  // The SMS confirmation is the one operation handled here, with the retry count reset and a
  // popup; the others take the base class's path.
  if (op != OpCode::confirm_registration) {
    BaseRequest::ServerUnreacheble(op);
    return;
  }
  engine::Logf("Server Unreacheble {}", OpCodeName(op));
  reconnectCount = 0;
  Ended();  // no quiet retry follows
  ShowErrorPopup("Server Error", {});
}

}  // namespace lumora
