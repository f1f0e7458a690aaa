#include "account/sign_in_request.h"

#include "engine/ui/selectable.h"

namespace lumora {

void SignInStepRequest::MakeRequest() {
  ++inFlight_;
  auto life = Life();
  BaseRequest::MakeRequest();
  if (!life.expired()) OnSendingChanged();
}

void SignInStepRequest::Ended() {
  // A retry popup's resend or the silent sign-in's repeat ends without a MakeRequest of its own.
  if (inFlight_ > 0) --inFlight_;
  OnSendingChanged();
}

void SignInStepRequest::ServerAswered(OpCode op, Server::Reply data) {
  auto life = Life();
  Ended();
  if (!life.expired()) BaseRequest::ServerAswered(op, std::move(data));
}

void SignInStepRequest::ServerAnsweredWithError(OpCode op, const Json& error) {
  auto life = Life();
  Ended();
  if (!life.expired()) OnErrorReply(op, error);
}

void SignInStepRequest::ServerUnreacheble(OpCode op) {
  // Quiet retries resend the same request: it is still on its way until the popup asks the user.
  const bool popup = reconnectCount >= kQuietRetries;
  auto life = Life();
  if (popup) Ended();
  if (!life.expired()) OnUnreachable(op);
}

namespace account {

void LockWhileSending(SignInStepRequest& request, engine::Button& button, std::function<bool()> usable) {
  auto* r = &request;
  auto* b = &button;
  request.OnSendingChanged.Listen(
      request.Guard([r, b, usable] { b->SetInteractable(!r->Sending() && (!usable || usable())); }));
}

}  // namespace account
}  // namespace lumora
