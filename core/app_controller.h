#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace lumora {

class InitConnectionRequest;
class AppConfigController;

// Starts the app: the InitApp popup, then the scene's start-up events.
class AppController : public engine::Component {
 public:
  engine::Event<> OnStart;
  engine::Event<> IsEditor;

  // The frame rate the main loop aims at; set at start.
  static inline int targetFrameRate = 0;

  void StartApp();
  // Closes the InitApp popup and shows the sign-in page.
  static void ShowSignIn();

  // The usual start-up wiring: OnStart sends init_connection; once it is answered the remote
  // configuration is asked for; the stored sign-in leads to the first page, a needed sign-in to
  // the sign-in page; no age check needed forces the age as answered. config may be null.
  void BindStartUp(InitConnectionRequest& init, AppConfigController* config);

 protected:
  void Start() override;

 private:
  std::vector<engine::ScopedConnection> bindings_;
};

}  // namespace lumora
