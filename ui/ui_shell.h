#pragma once
#include <functional>
#include <string>

#include "core/shell.h"

namespace engine {
class Node;
}

namespace lumora {

// The shell that core reaches the UI through: the info popup, the loading indicator, the hub's
// pages and popups, and localization. It works on whatever hub the scene holds now, so one
// instance serves across scene restarts.
class UiShell : public Shell {
 public:
  UiShell();
  ~UiShell() override;  // uninstalls itself when installed

  // Builds one loading indicator under parent (ui::BuildLoadingIndicator by default).
  std::function<engine::Node&(engine::Node& parent)> loadingIndicatorTemplate;
  // Opens a URL on the device; false when nothing can (unset: nothing can).
  std::function<bool(const std::string&)> openUrl;
  // Ends the process (unset: the hub's quitApp).
  std::function<void()> quit;

  void Install() { Shell::Install(this); }

  void ShowInfoPopup(InfoPopupData data) override;
  engine::Node* CreateLoadingIndicator(engine::Node& parent) override;
  std::string Localize(std::string_view id) override;
  void ShowInitPopup() override;
  void CloseInitPopup() override;
  void ShowFirstPage(bool isBack) override;
  void ShowLoginPage(bool isBack) override;
  void ShowAgePopup() override;
  bool AgePopupCanShow() override;
  void ForceSetAgeOk() override;
  void Logout() override;
  bool OpenUrl(const std::string& url) override;
  void Quit() override;
};

}  // namespace lumora
