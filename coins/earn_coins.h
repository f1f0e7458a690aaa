#pragma once
#include <cstdint>
#include <string>

#include "core/base_request.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

namespace lumora {

// The small earn widget: shows adverts for coins with a local limit of shows per period. Its op
// code and request type are set by the scene (the reward operation, take_reward_for_ad).
class EarnCoins : public BaseRequest {
 public:
  static constexpr const char* kShowsKey = "earn_coins_amount";
  static constexpr const char* kLastAdTimeKey = "last_ad_time";

  int32_t delaySec = 0;
  int32_t defDelaySec = 3;
  double delayHrs = 2.0;
  int32_t showsLimit = 20;

  engine::Label* timerText = nullptr;
  engine::Node* timerBlock = nullptr;
  std::string CoinsPopupImage;
  engine::Event<> OnAdsReady, OnNoAds;

  void Init();
  void TryShowAd();
  void AdProcessed(bool isRewarded);
  bool AdAvaliable();

  // The stored count of adverts shown in the current period; writing it stamps the time.
  int64_t Shows() const;
  void SetShows(int64_t value);
  // Hours since the count last changed.
  double Hours() const;

 protected:
  void OnEnable() override;
  void Start() override;

 private:
  void Respond(const ServerRespond& respond);
  void StartDelay();
  engine::Routine DelayCountdown();
  engine::TaskId delayTask_ = 0;
};

}  // namespace lumora
