/*
 * Runs each advert as a load followed by a show, which is started from the load's own notice. The
 * rewarded and interstitial calls differ only in the placement they pass to LoadAndShow. The
 * caller's callback travels inside the lambdas, so no member holds a pending show, and it is
 * called only with true, after an advert shown to its end.
 */
#include "coins/second_network_ad_controller.h"

#include <fmt/format.h>

#include "engine/core/log.h"

namespace lumora {

SecondNetworkAdController::SecondNetworkAdController(SecondAdNetwork* network, AdsSettings settings)
    : testMode(settings.secondNetworkTestMode), network_(network), settings_(std::move(settings)) {}

void SecondNetworkAdController::Start() {
  if (!network_) return;
  const auto& platform = settings_.Current();
  network_->Initialize(
      platform.secondGameId, testMode, Guard([] { engine::Log("[LOG][AD] second network initialised"); }),
      Guard([](const SecondAdNetwork::Error& e) {
        engine::Logf("[LOG][AD] second network initialisation failed: {} - {}", e.name, e.message);
      }));
}

void SecondNetworkAdController::ShowRewarded(std::function<void(bool)> onCompleted) {
  LoadAndShow(settings_.Current().secondRewardedPlacement, std::move(onCompleted));
}

void SecondNetworkAdController::ShowInterstitial(std::function<void(bool)> onCompleted) {
  LoadAndShow(settings_.Current().secondInterstitialPlacement, std::move(onCompleted));
}

void SecondNetworkAdController::LoadAndShow(const std::string& placement,
                                            std::function<void(bool)> onCompleted) {
  // The callback is not called on this path, nor after a failed load or show.
  if (!network_) {
    engine::Log("[LOG][AD] no second advert network");
    return;
  }
  auto showFailed = Guard([](const std::string& unit, const SecondAdNetwork::Error& e) {
    engine::Log(fmt::format("Error showing Ad Unit {}: {} - {}", unit, e.name, e.message));
  });
  auto loadFailed = Guard([](const std::string& unit, const SecondAdNetwork::Error& e) {
    engine::Log(fmt::format("Error loading Ad Unit {}: {} - {}", unit, e.name, e.message));
  });
  auto completed = Guard([onCompleted](const std::string& unit, SecondAdNetwork::ShowCompletion state) {
    // An advert closed early ends here with a log line: the callback gets no false, so a caller
    // must not wait for one.
    if (state != SecondAdNetwork::ShowCompletion::Completed) {
      engine::Logf("[LOG][AD] Ad Unit {} closed before its end", unit);
      return;
    }
    engine::Logf("[LOG][AD] Ad Unit {} shown to its end", unit);
    if (onCompleted) onCompleted(true);
  });
  // What is shown is the unit the network names as loaded, not the placement passed in here.
  network_->Load(placement, Guard([this, completed, showFailed](const std::string& unit) {
                   if (network_) network_->Show(unit, completed, showFailed);
                 }),
                 loadFailed);
}

}  // namespace lumora
