/*
 * Runs start-up as a chain of events: Start raises OnStart, the bound connection request begins,
 * and its outcome opens the first page or the sign-in page. BindStartUp has to run before Start,
 * or OnStart finds none of its handlers.
 */
#include "core/app_controller.h"

#include "core/app_config_controller.h"
#include "core/init_connection_request.h"
#include "core/server.h"
#include "core/shell.h"
#include "engine/core/log.h"

namespace lumora {

void AppController::Start() {
  targetFrameRate = 60;
  if (auto* shell = Shell::Instance()) shell->ShowInitPopup();
  auto life = Life();
  OnStart();
  // A handler of OnStart may destroy this component, and IsEditor is one of its members.
  if (life.expired()) return;
  if (Server::inEditor) IsEditor();
}

void AppController::StartApp() {
  if (auto* shell = Shell::Instance()) shell->ShowFirstPage(false);
}

void AppController::ShowSignIn() {
  auto* shell = Shell::Instance();
  if (!shell) return;
  shell->CloseInitPopup();
  shell->ShowLoginPage(false);
}

void AppController::BindStartUp(InitConnectionRequest& init, AppConfigController* config) {
  auto* initPtr = &init;
  // Guarded by the target's life, since init may be destroyed before this controller.
  bindings_.emplace_back(OnStart.Connect(engine::Guarded(init.Life(), [initPtr] { initPtr->Init(); })));
  if (config) {
    bindings_.emplace_back(
        init.OnConnected.Connect(engine::Guarded(config->Life(), [config] { config->Init(); })));
  }
  bindings_.emplace_back(init.OnLoggined.Connect([this] { StartApp(); }));
  bindings_.emplace_back(init.OnNeedToLoggin.Connect([] { ShowSignIn(); }));
  bindings_.emplace_back(init.ForceSetAgeAsOk.Connect([] {
    if (auto* shell = Shell::Instance()) shell->ForceSetAgeOk();
  }));
}

}  // namespace lumora
