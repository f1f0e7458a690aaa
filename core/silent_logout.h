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
  // Sign-out: tells the back end (silent_logout) and calls done once that request has ended in
  // any way, or after kSignOutWaitSeconds at most. False (done not called) when no SilentLogout
  // is there.
  static bool SignOut(std::function<void()> done);
  static constexpr double kSignOutWaitSeconds = 3.0;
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
  void DoSignOut(std::function<void()> done);
  void EndSignOutWait();
  // Ends the sign-out's wait; set while silent_logout of a sign-out is in flight.
  std::function<void()> signOutDone_;
  // The back end could not be told: sign out on this side alone.
  void SignOutLocally();
};

}  // namespace lumora
