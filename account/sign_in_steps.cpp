/*
 * Holds the requests behind signing in and signing up: checking a phone, logging in by mail or
 * phone, registering, and confirming by SMS code. Each one fills its data from the input fields,
 * sends it, and on success updates the shared state in Server or AppData; the first three then
 * raise an event that picks the next screen. State is written before the event, so listeners
 * already see the new values. Login and registration carry what they sent inside the reply
 * handler, while the phone check keeps it in a member.
 */
#include "account/sign_in_steps.h"

#include "account/account_util.h"
#include "account/countries_codes.h"
#include "core/app_data.h"
#include "core/init_connection_request.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text_target.h"

namespace lumora {

using account::FieldText;

// Plain joining with no clean-up: "+7" and "9001234567" give "+79001234567". An empty number would
// leave the bare code, so callers that need a real phone test the number first.
std::string JoinPhone(const engine::TextTarget* code, const engine::TextTarget* number) {
  return FieldText(code) + FieldText(number);
}

// ---------------------------------------------------------------- PhoneRequest

PhoneRequest::PhoneRequest() {
  opCode = OpCode::check_phone;
  requestType = RequestType::POST;
}

void PhoneRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

void PhoneRequest::CheckPhone() {
  if (FieldText(PhoneNo).empty()) return;
  sentPhone_ = JoinPhone(PhoneCode, PhoneNo);
  SetRequestTypeAndResetData(requestType, opCode);
  AddData("phone", sentPhone_);
  MakeRequest();
}

void PhoneRequest::Respond(const ServerRespond& r) {
  if (r.opCode != OpCode::check_phone) return;
  const Json* used = r.data ? Find(*r.data, "is_used") : nullptr;
  auto value = used ? AsInt(*used) : std::nullopt;
  if (!value) {
    engine::Log("[LOG][PHONE] check_phone answered without an integer is_used");
    return;
  }
  // Only 1 counts as a known number and stores it. Any other integer leads to registration and
  // leaves the stored phone alone until Registered sets it.
  if (*value == 1) {
    Server::SetUserPhone(sentPhone_);
    OnGoToLogin();
  } else {
    OnGoToRegister();
  }
}

// ---------------------------------------------------------------- LoginWithMailReq

LoginWithMailReq::LoginWithMailReq() {
  opCode = OpCode::login;
  requestType = RequestType::POST;
}

std::string LoginWithMailReq::FullPhone() const { return JoinPhone(LoginCode, LoginPhone); }

void LoginWithMailReq::Init() { account::SetFieldText(phone, FullPhone()); }

void LoginWithMailReq::Login() {
  // With no number typed the phone is sent empty instead of as a bare country code, which is how a
  // login by mail alone looks.
  Sent sent{LoginPhone && !FieldText(LoginPhone).empty() ? FullPhone() : std::string(), FieldText(mail),
            FieldText(pass)};
  SetRequestTypeAndResetData(requestType, opCode);
  AddData("email", sent.mail);
  AddData("phone", sent.phone);
  AddData("password", Server::MD5Hash(sent.password));
  AddData("os", OsCode());
  // The request's own handler keeps what it sent: a second tap's reply cannot store another's.
  MakeRequest(requestType, opCode, [this, sent](const ServerRespond& r) { Accepted(sent, r); });
}

void LoginWithMailReq::Accepted(const Sent& sent, const ServerRespond& r) {
  if (r.opCode != OpCode::login) return;  // an error reply: nothing is stored
  AppData::SetGuestMode(false);
  // A blank phone or mail does not overwrite the stored one, so logging in by mail keeps an
  // earlier phone.
  if (!sent.phone.empty()) Server::SetUserPhone(sent.phone);
  if (!sent.mail.empty()) Server::SetUserMail(sent.mail);
  Server::SetUserPassword(sent.password);

  static const Json kNoReply = Json::object();
  const Json& reply = r.data ? *r.data : kNoReply;
  const Json* sms = Find(reply, "sms_required");
  // The SMS step is tested first and wins when both flags are set; the registration flag is then
  // left untouched. A reply without data has neither flag and goes on to the home page.
  if (sms && AsInt(*sms) == 1) {
    OnSmsRequired();
    return;
  }
  // Compared as text, with a missing field read as "0".
  if (TextFormAt(reply, "userinfo_required").value_or("0") == "1") {
    Server::SetIsUserHasFullyRegidtred(false);
    OnInfoRequired();
    return;
  }
  Server::SetIsUserHasFullyRegidtred(true);
  OnGoToHomePage();
}

// ---------------------------------------------------------------- RegisterPhoneMailRequest

void RegisterPhoneMailRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

void RegisterPhoneMailRequest::OnInit() {
  if (RegisterPhoneNumber) RegisterPhoneNumber->SetText(FieldText(PhoneSource));
}

void RegisterPhoneMailRequest::TryRegister() { Register(false); }

// A fresh tap passes false and regains the right to one sign-out; the repeat after a logout passes
// true and keeps the flag, which stops an endless round. The repeat reads and checks the fields
// again.
void RegisterPhoneMailRequest::Register(bool afterLogout) {
  if (!afterLogout) retriedAfterLogout_ = false;
  std::string number = FieldText(RegisterPhoneNumber);
  std::string typed = FieldText(RegisterPassword1);
  // The country code is not counted: four characters of number are refused, five pass.
  if (account::CharCount(number) < 5) {
    account::ShowInputError("Введите номер телефона");
    return;
  }
  if (account::CharCount(typed) < 6) {
    account::ShowInputError("Пароль меньше 6 символов");
    return;
  }
  std::string code = FieldText(RegisterPhoneCode);
  phone = code + number;
  password = typed;
  engine::Log("[LOG][REG] ");
  SetRequestTypeAndResetData(RequestType::POST, OpCode::register_);
  if (AppData::GuestMode()) AddData("guest_id", AppData::GetGuestUserId());
  AddData("phone", phone);
  AddData("country_id", CountriesCodesHolder ? CountriesCodesHolder->GetIdByCode(code) : std::string());
  AddData("password", Server::MD5Hash(password));
  AddData("os", OsCode());
  // The handler owns copies of the phone and password, so a later attempt that changes the members
  // cannot alter what this reply stores.
  MakeRequest(RequestType::POST, OpCode::register_,
              [this, sentPhone = phone, sentPassword = password](const ServerRespond& r) {
                if (r.opCode == OpCode::register_) Registered(sentPhone, sentPassword);
              });
}

void RegisterPhoneMailRequest::LogOut() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::logout);
  MakeRequest();
}

// The logout reply resumes the registration that was refused.
void RegisterPhoneMailRequest::Respond(const ServerRespond& r) {
  if (r.opCode == OpCode::logout) Register(true);
}

void RegisterPhoneMailRequest::Registered(const std::string& sentPhone, const std::string& sentPassword) {
  AppData::SetGuestMode(false);
  Server::SetUserPhone(sentPhone);
  Server::SetUserPassword(sentPassword);
  // Clears only the member; sentPassword refers to the handler's own copy, which is already stored
  // by now.
  password.clear();
  Server::SetIsUserLogined(true);
  OnRegistered();
}

// A registration refused as already signed in is answered once with a logout and a repeat. Other
// errors, and a second refusal, go to OnServerError, then to a popup if the error carries a code,
// then to the callback.
void RegisterPhoneMailRequest::OnErrorReply(OpCode op, const Json& error) {
  reconnectCount = 0;
  auto life = Life();
  auto code = ErrorCode(error);
  if (op == OpCode::register_ && code == ErrorCode::AlreadyLoggedIn && !retriedAfterLogout_) {
    engine::Log("[LOG][REG] already signed in: signing out, then registering again");
    retriedAfterLogout_ = true;
    LogOut();
    return;
  }
  engine::Logf("Server Answered With Error {}: {}", OpCodeName(op), Dump(error));
  if (OnServerError) {
    // The handler is copied before the call because it may replace OnServerError or destroy this
    // component. The life token is checked after each outside call for the same reason.
    auto handler = OnServerError;
    handler(op, error);
    if (life.expired()) return;
  }
  if (code) ShowErrorPopup(Server::GetErrorDescription(*code), {});
  if (life.expired()) return;
  RunCallBack({});
}

void RegisterPhoneMailRequest::ShowPassword(bool show) {
  // The text is copied before the view appears, so it does not open with an older password. While
  // it stays open, edits show only after another UpdateUnhitenText.
  if (show) UpdateUnhitenText();
  if (unhidenView) unhidenView->SetActive(show);
}

void RegisterPhoneMailRequest::UpdateUnhitenText() {
  account::SetFieldText(RegisterPasswordUnhiden, FieldText(RegisterPassword1));
}

// ---------------------------------------------------------------- SmsRequest

SmsRequest::SmsRequest() {
  opCode = OpCode::confirm_registration;
  requestType = RequestType::POST;
}

void SmsRequest::OnEnable() {
  // Confirming only lifts the SMS requirement; unlike the steps above, no event is raised from
  // here.
  OnServerRespond = [](const ServerRespond& r) {
    if (r.opCode == OpCode::confirm_registration) Server::SetIsSmsRequired(false);
  };
}

void SmsRequest::CheckSms() {
  SetRequestTypeAndResetData(requestType, opCode);
  AddData("code", FieldText(SmsCode));
  MakeRequest();
}

}  // namespace lumora
