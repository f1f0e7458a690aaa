#pragma once
#include <functional>
#include <string>

#include "coins/ad_network.h"
#include "coins/ads_settings.h"
#include "engine/core/component.h"

namespace lumora {

// The second network's adapter: initialises its SDK when started and shows its rewarded or
// interstitial placement once loaded. The earning flows do not use it.
class SecondNetworkAdController : public engine::Component {
 public:
  SecondNetworkAdController(SecondAdNetwork* network, AdsSettings settings);

  bool testMode = true;  // the scene's test-mode flag

  void ShowRewarded(std::function<void(bool)> onCompleted);
  void ShowInterstitial(std::function<void(bool)> onCompleted);

 protected:
  void Start() override;

 private:
  void LoadAndShow(const std::string& placement, std::function<void(bool)> onCompleted);

  SecondAdNetwork* network_;
  AdsSettings settings_;
};

}  // namespace lumora
