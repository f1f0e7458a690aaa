#pragma once
#include <string>

#include "account/sign_in_request.h"
#include "engine/core/event.h"

namespace engine {
class InputField;
class Node;
class TextTarget;
}  // namespace engine

namespace lumora {

class CountriesCodes;

// The phone step: is the number known to the back end?
class PhoneRequest : public SignInStepRequest {
 public:
  PhoneRequest();
  engine::TextTarget* PhoneCode = nullptr;  // the chosen dialling code
  engine::TextTarget* PhoneNo = nullptr;    // the typed number
  engine::Event<> OnGoToLogin, OnGoToRegister;
  CountriesCodes* CountriesCodesHolder = nullptr;

  void CheckPhone();

 protected:
  void OnEnable() override;

 private:
  void Respond(const ServerRespond& respond);
  std::string sentPhone_;
};

// The password step for a known number (or an e-mail).
class LoginWithMailReq : public SignInStepRequest {
 public:
  LoginWithMailReq();
  engine::TextTarget* LoginCode = nullptr;
  engine::TextTarget* LoginPhone = nullptr;
  engine::TextTarget* phone = nullptr;  // shows the full number
  engine::TextTarget* mail = nullptr;
  engine::TextTarget* pass = nullptr;
  engine::Event<> OnSmsRequired, OnInfoRequired, OnGoToHomePage;

  void Init();
  void Login();
  std::string FullPhone() const;

 private:
  // What one request sent; stored only once the back end accepts that request.
  struct Sent {
    std::string phone, mail, password;
  };
  void Accepted(const Sent& sent, const ServerRespond& respond);
};

// Registration of a new number with a password.
class RegisterPhoneMailRequest : public SignInStepRequest {
 public:
  engine::TextTarget* PhoneSource = nullptr;  // the phone step's number field
  engine::TextTarget* RegisterPhoneCode = nullptr;
  engine::InputField* RegisterPhoneNumber = nullptr;
  engine::TextTarget* RegisterPassword1 = nullptr;
  engine::TextTarget* RegisterPasswordUnhiden = nullptr;  // the password in plain text
  engine::Node* unhidenView = nullptr;                    // the node of that view (shown by ShowPassword)
  CountriesCodes* CountriesCodesHolder = nullptr;
  engine::Event<> OnRegistered;
  std::string phone;
  std::string password;

  void OnInit();
  void TryRegister();
  void LogOut();
  void ShowPassword(bool show);
  void UpdateUnhitenText();

 protected:
  void OnEnable() override;
  void OnErrorReply(OpCode op, const Json& error) override;

 private:
  void Register(bool afterLogout);
  void Respond(const ServerRespond& respond);
  // The phone and password of the register request this reply answers, never those of a later one.
  void Registered(const std::string& sentPhone, const std::string& sentPassword);
  // A register refused with "already signed in" gets one sign-out and one more try.
  bool retriedAfterLogout_ = false;
};

// Sends the SMS code of the registration.
class SmsRequest : public SignInStepRequest {
 public:
  SmsRequest();
  engine::TextTarget* SmsCode = nullptr;

  void CheckSms();

 protected:
  void OnEnable() override;
};

// The full number: the dialling code immediately followed by the typed number.
std::string JoinPhone(const engine::TextTarget* code, const engine::TextTarget* number);

}  // namespace lumora
