#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/base_request.h"

namespace lumora {

// The start-up check: may this version run, where do requests go, and the stored sign-in.
class InitConnectionRequest : public BaseRequest {
 public:
  engine::Event<> OnLoggined;      // the stored user is signed in
  engine::Event<> OnNeedToLoggin;  // the user must sign in
  engine::Event<> OnInitAd;        // advert networks may be initialised
  engine::Event<> ForceSetAgeAsOk;
  // init_connection answered and its address and version taken; later requests may go out.
  engine::Event<> OnConnected;

  std::string appVersion = LUMORA_CLIENT_VERSION;
  static std::string storePackageId;

  void Init();
  void TryLogin();
  static void OpenWebSite();

  // "2.15.3" reads as 2.1, "2.9" as 2.9: the whole first part plus the first digit of the second.
  // nullopt (logged) when the text does not start that way.
  static std::optional<float> ParseVersion(std::string_view text);

  void ServerAnsweredWithError(OpCode op, const Json& error) override;

 protected:
  void OnEnable() override;
  void NotSignedIn() override;
  void OnSignInLost() override;

 private:
  void Respond(const ServerRespond& respond);
  void ConnectionChecked(const Json& reply);
  void SignedIn(const Json* reply);
  void SignInRefused(OpCode op, const Json& error);
};

// The "os" value the back end expects: 2 on Android, 1 elsewhere.
std::string_view OsCode();
// The stored sign-in as login data: the guest id for a guest, else phone, e-mail and password digest; and os.
void AddStoredSignIn(BaseRequest& request);

}  // namespace lumora
