#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "coins/ad_network.h"
#include "coins/ads_settings.h"
#include "engine/core/component.h"

namespace lumora {

// The first network's adapter: keeps at most one rewarded advert loaded and shows it.
class YandexAdController : public engine::Component {
 public:
  YandexAdController(FirstAdNetwork* network, AdsSettings settings);
  ~YandexAdController() override;

  std::shared_ptr<RewardedAd> rewardedAd;  // the loaded advert, or none
  std::function<void(bool)> adProcessed;   // pending until the reward notice
  std::function<void()> onError;           // called when a stored advert cannot be shown
  // What the adapter logged, newest first, entries separated by a line of eight dashes.
  std::string message;

  // Whether an advert is loaded; when none is, starts loading one (unless a load is on its way)
  // and answers whether that load finished at once.
  bool isAdReady();
  // Whether an advert is loaded, without starting a load.
  bool HasAd() const { return rewardedAd != nullptr; }
  bool IsLoading() const { return loading_; }

  void RequestRewardedAd();
  void LoadAd() { RequestRewardedAd(); }
  void ShowAd(std::function<void(bool)> AdProcessed, std::function<void()> OnError);

  // The network's notices.
  void HandleAdLoaded(std::shared_ptr<RewardedAd> ad);
  void HandleAdFailedToLoad(const std::string& text);
  void HandleRewarded(const AdReward& reward);
  void HandleAdDismissed();
  void HandleImpression(const std::string& rawData);
  void HandleAdClicked();
  void HandleAdShown();
  void HandleAdFailedToShow(const std::string& text);

  static constexpr size_t kMessageLimit = 16 * 1024;

 protected:
  void OnDestroy() override;

 private:
  void Say(const std::string& line);
  void DiscardAd();
  // The stored advert could not be shown: the error action, else a not-rewarded outcome.
  void FailShow();

  FirstAdNetwork* network_;
  AdsSettings settings_;
  bool loading_ = false;
  uint64_t loadGeneration_ = 0;
  RewardedAd* showing_ = nullptr;  // the advert whose notices are expected, while shown
};

}  // namespace lumora
