/*
 * Ends the session by two routes. Logout asks the back end and lets the shell finish on its reply;
 * SignOut tells the back end quietly and runs the caller's function on the reply or after a
 * bounded wait. When a plain logout fails for good, the sign-out is completed locally.
 */
#include "core/silent_logout.h"

#include "core/shell.h"
#include "engine/core/log.h"

namespace lumora {

std::function<void(bool)> SilentLogout::LogoutAction;

namespace {
SilentLogout* gActionOwner = nullptr;
}

bool SilentLogout::Logout(bool silent) {
  if (!LogoutAction) {
    engine::Log("[LOG][LOGOUT] no sign-out component present");
    return false;
  }
  // A copy is called because the sign-out may destroy the component, and OnDestroy clears
  // LogoutAction while it would still be running.
  auto action = LogoutAction;
  action(silent);
  return true;
}

bool SilentLogout::SignOut(std::function<void()> done) {
  if (!gActionOwner) {
    engine::Log("[LOG][LOGOUT] no sign-out component present");
    return false;
  }
  gActionOwner->DoSignOut(std::move(done));
  return true;
}

void SilentLogout::DoSignOut(std::function<void()> done) {
  auto pending = std::make_shared<std::function<void()>>(std::move(done));
  // Whichever comes first, the end of the request or the wait, and only once.
  auto finish = [pending] {
    if (auto f = std::exchange(*pending, nullptr)) f();
  };
  signOutDone_ = finish;
  // The timer is set before the request, so done runs even without a reply. The Server's timer is
  // preferred, this component's own is the fallback.
  if (!Server::InvokeLater(Guard(finish), kSignOutWaitSeconds) && !Invoke(finish, kSignOutWaitSeconds)) {
    engine::Log("[LOG][LOGOUT] nothing to wait on; signing out at once");
    finish();
    return;
  }
  engine::Log("[LOG][LOGOUT] telling the back end before signing out");
  // Must precede MakeRequest, or it would cancel the sign-out request too.
  Server::AbandonRequests();
  SetRequestTypeAndResetData(RequestType::GET, OpCode::silent_logout);
  MakeRequest(RequestType::GET, OpCode::silent_logout, [this](const ServerRespond&) { EndSignOutWait(); });
}

void SilentLogout::EndSignOutWait() {
  if (auto done = std::exchange(signOutDone_, nullptr)) done();
}

void SilentLogout::Awake() {
  gActionOwner = this;
  LogoutAction = [this](bool silent) { DoLogout(silent); };
}

void SilentLogout::OnDestroy() {
  if (gActionOwner == this) {
    LogoutAction = nullptr;
    gActionOwner = nullptr;
  }
  BaseRequest::OnDestroy();
}

void SilentLogout::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

void SilentLogout::Update() {
  if (!LogoutTrigger) return;
  // Reset first, so one trigger gives one request.
  LogoutTrigger = false;
  DoLogout(true);
}

void SilentLogout::DoLogout(bool silent) {
  SetRequestTypeAndResetData(RequestType::GET, silent ? OpCode::silent_logout : OpCode::logout);
  MakeRequest();
}

void SilentLogout::Respond(const ServerRespond& r) {
  // A silent_logout reply changes nothing in the shell.
  if (r.opCode != OpCode::logout) return;
  if (auto* shell = Shell::Instance()) shell->Logout();
}

void SilentLogout::SignOutLocally() {
  engine::Log("[LOG][LOGOUT] the back end was not told; signing out here");
  // No successful logout reply has cleared the flag on this route, so it is cleared by hand.
  Server::SetIsUserLogined(false);
  if (auto* shell = Shell::Instance()) shell->Logout();
}

void SilentLogout::ServerAnsweredWithError(OpCode op, const Json& error) {
  if (op == OpCode::silent_logout && signOutDone_) {
    // Refused or not signed in there: either way nothing is left to close; the sign-out goes on.
    if (!ReportError(op, error)) return;
    EndSignOutWait();
    return;
  }
  if (op != OpCode::logout) {
    BaseRequest::ServerAnsweredWithError(op, error);
    return;
  }
  auto life = Life();
  if (!ReportError(op, error)) return;
  SignOutLocally();
  // The shell's logout may have destroyed this component, so its callback runs only if it still
  // lives.
  if (life.expired()) return;
  RunCallBack({});
}

void SilentLogout::ServerUnreacheble(OpCode op) {
  // During a SignOut wait there are no retries: the first report of an unreachable server ends it.
  if (op == OpCode::silent_logout && signOutDone_) {
    engine::Log("[LOG][LOGOUT] the back end could not be told; signing out here");
    EndSignOutWait();
    return;
  }
  // Quiet retries as usual; after them a sign-out must not wait on the retry popup.
  if (op == OpCode::logout && reconnectCount >= kQuietRetries) {
    engine::Logf("Server Unreacheble {}, giving up", OpCodeName(op));
    SignOutLocally();
    return;
  }
  BaseRequest::ServerUnreacheble(op);
}

}  // namespace lumora
