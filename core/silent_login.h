#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "core/base_request.h"

namespace lumora {

// Signs the stored user in again when the back end answers "not signed in" (error 7), then
// repeats the refused request.
class SilentLogin : public BaseRequest {
 public:
  // Set while a SilentLogin is enabled.
  static std::function<void(BaseRequest& request)> TrySilentLogin;

  // Remembers the request being handled by `request` and checks the connection first.
  void DoInit(BaseRequest& request);
  // Signs in with the stored credentials (or the guest id).
  void DoLogin();
  // The component whose request is to be repeated; null when none (or it was destroyed).
  BaseRequest* PreviousRequest() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void NotSignedIn() override;

 private:
  void Respond(const ServerRespond& respond);
  struct Remembered {
    BaseRequest* request = nullptr;
    std::weak_ptr<void> life;
    SentRequestPtr sent;
  };
  std::optional<Remembered> previous_;
};

}  // namespace lumora
