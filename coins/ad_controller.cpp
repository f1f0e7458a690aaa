/*
 * Routes rewarded-advert requests to the first network's adapter and reports failure for other
 * ids. Awake keeps the first controller as the shared instance; a later one destroys itself before
 * reaching Init.
 */
#include "coins/ad_controller.h"

#include "coins/yandex_ad_controller.h"
#include "engine/core/log.h"
#include "engine/core/node.h"

namespace lumora {

AdController::~AdController() {
  // The check keeps a destroyed duplicate from clearing the pointer to the controller still in
  // use.
  if (instance_ == this) instance_ = nullptr;
}

void AdController::Awake() {
  if (instance_ && instance_ != this) {
    engine::Log("[ADController] a second controller; destroyed");
    Destroy();
    return;
  }
  instance_ = this;
  Init();
}

void AdController::OnDestroy() {
  if (instance_ == this) instance_ = nullptr;
}

void AdController::Init() {
  GetNode().SetActive(true);
  OnAdInited();
}

bool AdController::IsAdReady(const std::string& adId, bool /*isDonate*/) {
  if (!yandex) return false;
  // Asked before the id is compared, so a query for another id reaches the adapter too.
  const bool loaded = yandex->isAdReady();
  return loaded && adId == kYandexAdId;
}

void AdController::ShowRewardedVideo(std::function<void(bool)> AdProcessed, const std::string& adId,
                                     bool /*isDonate*/, std::function<void()> OnError) {
  engine::Log("[ADController] ShowRewardedVideo() adId = " + adId);
  if (adId == kYandexAdId && yandex && yandex->HasAd()) {
    engine::Log("yandex.isAdReady = true");
    yandex->ShowAd(std::move(AdProcessed), std::move(OnError));
    return;
  }
  engine::Log("[ADController] no advert to show for adId = " + adId);
  if (AdProcessed) AdProcessed(false);
  if (OnError) OnError();
}

}  // namespace lumora
