/*
 * Recovers a lost session in two requests: a connection check, then a login with the stored
 * credentials, after which the refused request is sent again. The refused request waits in
 * previous_ throughout, together with its component's life, as that component may be gone by then.
 */
#include "core/silent_login.h"

#include "core/init_connection_request.h"
#include "engine/core/log.h"

namespace lumora {

std::function<void(BaseRequest&)> SilentLogin::TrySilentLogin;

void SilentLogin::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
  TrySilentLogin = [this](BaseRequest& request) { DoInit(request); };
}

void SilentLogin::OnDisable() {
  BaseRequest::OnDisable();
  TrySilentLogin = nullptr;
}

void SilentLogin::OnDestroy() {
  TrySilentLogin = nullptr;
  BaseRequest::OnDestroy();
}

BaseRequest* SilentLogin::PreviousRequest() const {
  if (!previous_ || previous_->life.expired()) return nullptr;
  return previous_->request;
}

void SilentLogin::DoInit(BaseRequest& request) {
  // A second call replaces the remembered request, so only the latest one is repeated.
  previous_ = Remembered{&request, request.Life(), request.CurrentRequest()};
  SetRequestTypeAndResetData(RequestType::GET, OpCode::init_connection);
  MakeRequest();
}

void SilentLogin::DoLogin() {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::login);
  AddStoredSignIn(*this);
  MakeRequest();
}

void SilentLogin::Respond(const ServerRespond& r) {
  if (r.opCode == OpCode::init_connection) {
    if (Server::IsUserLogined()) {
      DoLogin();
    } else {
      engine::Log("[LOG][LOGIN] no stored sign-in; the refused request is dropped");
      previous_.reset();
    }
    return;
  }
  if (r.opCode == OpCode::login) {
    // Emptied before Resend, so a new refusal during it can store its own request without losing
    // it.
    auto remembered = std::exchange(previous_, std::nullopt);
    if (!remembered || remembered->life.expired()) return;
    remembered->request->Resend(remembered->sent);
  }
}

void SilentLogin::NotSignedIn() {
  // The silent sign-in itself was refused: another round would only repeat it.
  previous_.reset();
  OnSignInLost();
}

}  // namespace lumora
