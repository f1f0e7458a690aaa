#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "core/info_popup_data.h"

namespace engine {
class Node;
}

namespace lumora {

// What the back-end layer needs from the UI shell. The shell (ui/) implements it and installs itself,
// so requests and start-up can show popups and pages without depending on the screens.
class Shell {
 public:
  virtual ~Shell() = default;

  static Shell* Instance() { return instance_; }
  static void Install(Shell* shell) { instance_ = shell; }

  virtual void ShowInfoPopup(InfoPopupData data) = 0;
  // A loading indicator made from the shell's template as a child of parent; null when none.
  virtual engine::Node* CreateLoadingIndicator(engine::Node& parent) = 0;
  virtual std::string Localize(std::string_view id) = 0;

  virtual void ShowInitPopup() = 0;
  // Closes the InitApp popup without showing a page (start-up ending on the sign-in page).
  virtual void CloseInitPopup() = 0;
  virtual void ShowFirstPage(bool isBack) = 0;
  virtual void ShowLoginPage(bool isBack) = 0;
  virtual void ShowAgePopup() = 0;
  virtual bool AgePopupCanShow() = 0;
  virtual void ForceSetAgeOk() = 0;
  // Sign-out: tell the back end, clear the stored preferences, restart the scene.
  virtual void Logout() = 0;
  // False when nothing on the device can open the URL (an unknown scheme).
  virtual bool OpenUrl(const std::string& url) = 0;
  virtual void Quit() = 0;

 private:
  static inline Shell* instance_ = nullptr;
};

}  // namespace lumora
