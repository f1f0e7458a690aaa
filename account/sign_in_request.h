#pragma once
#include <functional>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace engine {
class Button;
}

namespace lumora {

// A sign-in step's request component that knows whether one of its requests is still on its
// way: from MakeRequest until its reply, its error or the retry popup (quiet retries keep it
// waiting). Its buttons are not usable meanwhile, so a second tap cannot send it twice.
class SignInStepRequest : public BaseRequest {
 public:
  using BaseRequest::MakeRequest;
  void MakeRequest() override;

  bool Sending() const { return inFlight_ > 0; }
  // Raised whenever Sending() may have changed.
  engine::Event<> OnSendingChanged;

  void ServerAswered(OpCode op, Server::Reply data) final;
  void ServerAnsweredWithError(OpCode op, const Json& error) final;
  void ServerUnreacheble(OpCode op) final;

 protected:
  // What a step does with each outcome; the base behaviour unless overridden.
  virtual void OnErrorReply(OpCode op, const Json& error) { BaseRequest::ServerAnsweredWithError(op, error); }
  virtual void OnUnreachable(OpCode op) { BaseRequest::ServerUnreacheble(op); }
  // The request is over for the user (a step that gives up at once on an unreachable server).
  void Ended();

 private:
  int inFlight_ = 0;
};

namespace account {

// The button is usable only while the request sends nothing and `usable` (when set) agrees.
void LockWhileSending(SignInStepRequest& request, engine::Button& button, std::function<bool()> usable = {});

}  // namespace account
}  // namespace lumora
