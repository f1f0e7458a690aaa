#pragma once
#include <functional>
#include <string>

namespace lumora {

// Where the play page reaches the delivery form. The scene sets the hooks; unset ones do nothing.
// Process-wide, main thread only.
struct WinHooks {
  // Resets the delivery form and gives it the won play (before the page shows it).
  std::function<void(const std::string& playId)> initDelivery;
  // initDelivery, then shows the delivery page.
  std::function<void(const std::string& playId)> openDelivery;

  static WinHooks& Get() {
    static WinHooks hooks;
    return hooks;
  }
};

}  // namespace lumora
