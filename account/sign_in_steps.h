#pragma once
#include <string>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace engine {
class InputField;
class Node;
class TextTarget;
}  // namespace engine

namespace lumora {

class CountriesCodes;

// The phone step: is the number known to the back end?
class PhoneRequest : public BaseRequest {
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
class LoginWithMailReq : public BaseRequest {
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

 protected:
  void OnEnable() override;

 private:
  void Respond(const ServerRespond& respond);
  // What was sent; stored only once the back end accepts it.
  std::string sentPhone_, sentMail_, sentPassword_;
};

// Registration of a new number with a password.
class RegisterPhoneMailRequest : public BaseRequest {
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

  void ServerAnsweredWithError(OpCode op, const Json& error) override;

 protected:
  void OnEnable() override;

 private:
  void Register(bool afterLogout);
  void Respond(const ServerRespond& respond);
  // A register refused with "already signed in" gets one sign-out and one more try.
  bool retriedAfterLogout_ = false;
};

// Sends the SMS code of the registration.
class SmsRequest : public BaseRequest {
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
