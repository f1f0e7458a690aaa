#pragma once
#include <string>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace engine {
class Button;
class TextTarget;
}  // namespace engine

namespace lumora {

// The first recovery step when the number is not known yet: is there an account for it?
class RecoverySendPhoneRequest : public BaseRequest {
 public:
  RecoverySendPhoneRequest();
  engine::TextTarget* PhoneCode = nullptr;
  engine::TextTarget* PhoneNo = nullptr;
  // The number names an account; UserPhone holds it now.
  engine::Event<> OnPhoneFound;

  void SendPhone();

 protected:
  void OnEnable() override;

 private:
  void Respond(const ServerRespond& respond);
  std::string sentPhone_;
};

// Recovery by SMS code: ask for a code for UserPhone, sign in with it, set the new password.
class RecoverySmsRequest : public BaseRequest {
 public:
  engine::TextTarget* SmsCode = nullptr;
  engine::TextTarget* phone = nullptr;  // shows UserPhone
  engine::TextTarget* pass = nullptr;   // the new password
  engine::Button* NextButton = nullptr;
  engine::Event<> OnComplete;

  void Init();
  void CheckInputData();
  void LoginWithCode();
  void SetNewPass();
  void Logout();

  void ServerAnsweredWithError(OpCode op, const Json& error) override;

 protected:
  void OnEnable() override;

 private:
  void RequestCode();
  void Respond(const ServerRespond& respond);
  bool BothFilled() const;
  std::string sentPassword_;
  // An "already signed in" refusal gets one sign-out and a new code, not an endless round.
  bool loggedOutOnce_ = false;
};

}  // namespace lumora
