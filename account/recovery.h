#pragma once
#include <string>

#include "account/sign_in_request.h"
#include "engine/core/event.h"

namespace engine {
class Button;
class TextTarget;
}  // namespace engine

namespace lumora {

// The first recovery step when the number is not known yet: is there an account for it?
class RecoverySendPhoneRequest : public SignInStepRequest {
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
class RecoverySmsRequest : public SignInStepRequest {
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

 protected:
  void OnEnable() override;
  void OnErrorReply(OpCode op, const Json& error) override;

 private:
  void RequestCode();
  void Respond(const ServerRespond& respond);
  void PasswordChanged(const std::string& sentPassword);
  bool BothFilled() const;
  // An "already signed in" refusal gets one sign-out and a new code, not an endless round.
  bool loggedOutOnce_ = false;
};

}  // namespace lumora
