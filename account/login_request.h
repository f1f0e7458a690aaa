#pragma once
#include "account/sign_in_request.h"
#include "engine/core/event.h"

namespace lumora {

class CountriesCodes;
class LoginController;
class RegistrationSubPage;

// The sign-in page's own requests: the country list, the SMS code, the personal data, the
// guest and the stored sign-in.
class LoginRequest : public SignInStepRequest {
 public:
  // The holder's list is emptied here, so each sign-in page built fetches it afresh.
  explicit LoginRequest(CountriesCodes* holder = nullptr);
  engine::Event<> OnRegistrationConfirmed, OnSetUserData, OnGetPhoneCodes;
  lumora::LoginController* LoginController = nullptr;
  RegistrationSubPage* RegisterUserData = nullptr;
  CountriesCodes* CountriesCodesHolder = nullptr;

  void GetCountries();
  void InitCodesRoller();
  void TryConfirmSms();
  void TrySetUserData();
  void GuestLogin();
  void TryLogin();

 protected:
  void OnEnable() override;
  void OnUnreachable(OpCode op) override;

 private:
  void Respond(const ServerRespond& respond);
  void CountriesArrived(const Json& reply);
};

}  // namespace lumora
