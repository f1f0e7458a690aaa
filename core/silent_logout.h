#pragma once
#include <functional>

#include "core/base_request.h"

namespace lumora {

// Tells the back end that the user leaves.
class SilentLogout : public BaseRequest {
 public:
  // Set while a SilentLogout exists.
  static std::function<void(bool silent)> LogoutAction;
  // Set from the scene (tests): sends silent_logout on the next frame.
  bool LogoutTrigger = false;

  // False when no SilentLogout is there to do it.
  static bool Logout(bool silent);
  // silent_logout when silent, else logout; a logout reply signs out through the shell.
  void DoLogout(bool silent);

  void ServerAnsweredWithError(OpCode op, const Json& error) override;
  void ServerUnreacheble(OpCode op) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Respond(const ServerRespond& respond);
  // The back end could not be told: sign out on this side alone.
  void SignOutLocally();
};

}  // namespace lumora
