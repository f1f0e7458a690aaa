/*
 * Walks a user through password recovery by phone. The phone step asks the server whether the
 * typed number is in use and, if so, stores it as the user phone and raises its event. The SMS
 * step reads that stored phone, not a field, so it has to be set before Init runs. From there the
 * replies drive the chain: a code is requested, the sign-in by code is sent, and its reply sends
 * the new password at once.
 */
#include "account/recovery.h"

#include "account/account_util.h"
#include "core/shell.h"
#include "engine/core/log.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text_target.h"

namespace lumora {

using account::FieldText;

// ---------------------------------------------------------------- RecoverySendPhoneRequest

RecoverySendPhoneRequest::RecoverySendPhoneRequest() {
  opCode = OpCode::check_phone;
  requestType = RequestType::POST;
}

void RecoverySendPhoneRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

// The joined number is kept in sentPhone_ so that the reply stores the number that was asked
// about, even if the fields were edited meanwhile. An empty number sends nothing.
void RecoverySendPhoneRequest::SendPhone() {
  if (FieldText(PhoneNo).empty()) return;
  sentPhone_ = FieldText(PhoneCode) + FieldText(PhoneNo);
  SetRequestTypeAndResetData(requestType, opCode);
  AddData("phone", sentPhone_);
  MakeRequest();
}

void RecoverySendPhoneRequest::Respond(const ServerRespond& r) {
  if (r.opCode != opCode) return;
  if (r.opCode != OpCode::check_phone) {
    Server::SetUserPhone(sentPhone_);
    OnPhoneFound();
    return;
  }
  // A missing is_used and one that is not an integer both end up as an empty value, which is
  // logged and leaves the stored phone as it was.
  const Json* used = r.data ? Find(*r.data, "is_used") : nullptr;
  auto value = used ? AsInt(*used) : std::nullopt;
  if (!value) {
    engine::Log("[LOG][RECOVERY] check_phone answered without an integer is_used");
    return;
  }
  if (*value != 1) {
    ShowErrorPopup(Server::GetErrorDescription(11), {});
    return;
  }
  Server::SetUserPhone(sentPhone_);
  OnPhoneFound();
}

// ---------------------------------------------------------------- RecoverySmsRequest

void RecoverySmsRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

// Clearing loggedOutOnce_ gives every new start of this step its own single sign-out.
void RecoverySmsRequest::Init() {
  engine::Log("[LOG][RECOVERY] INIT");
  loggedOutOnce_ = false;
  account::SetFieldText(phone, Server::UserPhone());
  CheckInputData();
  RequestCode();
}

void RecoverySmsRequest::RequestCode() {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::get_password_recovery_code);
  AddData("phone", Server::UserPhone());
  MakeRequest();
}

bool RecoverySmsRequest::BothFilled() const {
  return !FieldText(pass).empty() && !FieldText(SmsCode).empty();
}

// Depends on both fields and on Sending(), so it has to run again whenever one of them changes.
void RecoverySmsRequest::CheckInputData() {
  if (NextButton) NextButton->SetInteractable(BothFilled() && !Sending());
}

void RecoverySmsRequest::LoginWithCode() {
  if (!BothFilled()) return;
  SetRequestTypeAndResetData(RequestType::GET, OpCode::login_by_code);
  AddData("phone", Server::UserPhone());
  AddData("code", FieldText(SmsCode));
  MakeRequest();
}

// Runs from the login_by_code reply, so the fields are read at that moment and not when the
// sign-in was sent. The server gets the hash, while the typed text travels in the handler to
// PasswordChanged.
void RecoverySmsRequest::SetNewPass() {
  std::string typed = FieldText(pass);
  SetRequestTypeAndResetData(RequestType::POST, OpCode::set_new_password);
  AddData("new_password", Server::MD5Hash(typed));
  AddData("code", FieldText(SmsCode));
  // The password stored is the one this request sent, whatever the field holds by its reply.
  MakeRequest(RequestType::POST, OpCode::set_new_password, [this, typed](const ServerRespond& r) {
    if (r.opCode == OpCode::set_new_password) PasswordChanged(typed);
  });
}

void RecoverySmsRequest::PasswordChanged(const std::string& sentPassword) {
  // A listener of OnComplete may destroy this component, so the life token is taken first; if it
  // has expired, the notice and the page change are skipped.
  auto life = Life();
  Server::SetUserPassword(sentPassword);
  Server::SetIsUserLogined(true);
  OnComplete();
  if (life.expired()) return;
  account::ShowNotice("Смена пароля", "Пароль успешно изменён");
  if (auto* shell = Shell::Instance()) shell->ShowFirstPage(false);
}

void RecoverySmsRequest::Logout() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::logout);
  MakeRequest();
}

void RecoverySmsRequest::Respond(const ServerRespond& r) {
  switch (r.opCode) {
    case OpCode::logout:
      RequestCode();
      break;
    case OpCode::login_by_code:
      Server::SetIsSmsRequired(false);
      SetNewPass();
      break;
    default:
      break;
  }
}

// Whichever request was refused as already signed in, the answer is a sign-out, whose reply makes
// Respond ask for a new code. A second such refusal finds loggedOutOnce_ set and goes to the base
// handling, as does a refusal of the logout itself.
void RecoverySmsRequest::OnErrorReply(OpCode op, const Json& error) {
  const Json* code = Find(error, "code");
  if (op != OpCode::logout && code && AsInt(*code) == ErrorCode::AlreadyLoggedIn && !loggedOutOnce_) {
    engine::Logf("Server Answered With Error {}: {}", OpCodeName(op), Dump(error));
    engine::Log("[LOG][RECOVERY] already signed in: signing out for a new code");
    reconnectCount = 0;
    loggedOutOnce_ = true;
    Logout();
    return;
  }
  BaseRequest::ServerAnsweredWithError(op, error);
}

}  // namespace lumora
