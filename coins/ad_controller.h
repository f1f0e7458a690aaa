#pragma once
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace lumora {

class SecondNetworkAdController;
class YandexAdController;

// The one entry point to the advert networks (the earn page, the earn widget and play
// registration). One per process: a second instance destroys itself at once.
class AdController : public engine::Component {
 public:
  // The advert id that names the first network.
  static constexpr const char* kYandexAdId = "1";

  AdController() = default;
  ~AdController() override;

  static AdController* Instance() { return instance_; }

  SecondNetworkAdController* secondNetworkAd = nullptr;
  YandexAdController* yandex = nullptr;
  engine::Event<> OnAdInited;

  // Whether ShowRewardedVideo(…, adId, …) would really show an advert now: adId names the first
  // network and its adapter holds a loaded advert. Asking starts a load when none is loaded.
  bool IsAdReady(const std::string& adId, bool isDonate);
  // Shows the loaded advert of the first network; AdProcessed(true) follows its reward. When
  // nothing can be shown, AdProcessed(false) and then OnError run at once (each when given). An
  // advert closed without a reward calls nothing.
  void ShowRewardedVideo(std::function<void(bool)> AdProcessed, const std::string& adId, bool isDonate,
                         std::function<void()> OnError);
  void Init();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline AdController* instance_ = nullptr;
};

}  // namespace lumora
