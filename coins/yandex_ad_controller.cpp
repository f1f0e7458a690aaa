/*
 * Takes one rewarded advert at a time through request, load, show and reward, and asks for the
 * next once one is rewarded or fails to show. Two checks keep late notices out: loadGeneration_
 * for answers to requests, showing_ for notices of the advert on screen. The callbacks given to
 * ShowAd wait in adProcessed and onError until a reward, a failure or a dismissal empties them; a
 * dismissal calls neither.
 */
#include "coins/yandex_ad_controller.h"

#include <fmt/format.h>

#include "engine/core/log.h"

namespace lumora {

YandexAdController::YandexAdController(FirstAdNetwork* network, AdsSettings settings)
    : network_(network), settings_(std::move(settings)) {}

YandexAdController::~YandexAdController() { DiscardAd(); }

void YandexAdController::OnDestroy() { DiscardAd(); }

void YandexAdController::Say(const std::string& line) {
  engine::Log(line);
  message = line + "\n--------\n" + message;
  // New entries go in front, so the cut takes the oldest text, possibly in the middle of an entry.
  if (message.size() > kMessageLimit) message.resize(kMessageLimit);
}

bool YandexAdController::isAdReady() {
  if (rewardedAd) return true;
  if (!loading_) RequestRewardedAd();
  // A network may answer inside the request.
  return rewardedAd != nullptr;
}

void YandexAdController::RequestRewardedAd() {
  Say("YADS >>> RewardedAd is not ready yet");
  if (!network_) {
    Say("YADS >>> no advert network");
    return;
  }
  network_->SetAgeRestrictedUser(true);
  DiscardAd();
  // Set before the network is called, since the answer may come inside LoadRewardedAd and clear
  // it; set afterwards, it would stay true and isAdReady would start no further load.
  loading_ = true;
  // With request 1 still pending, a second request raises the counter to 2; the first answer then
  // compares 1 with 2 and its advert is destroyed instead of stored.
  const uint64_t generation = ++loadGeneration_;
  // A later request supersedes this one: its late answer is dropped.
  auto current = [this, generation] { return generation == loadGeneration_; };
  FirstAdNetwork::LoadListener listener;
  listener.onLoaded = Guard([this, current](std::shared_ptr<RewardedAd> ad) {
    if (!current()) {
      if (ad) ad->Destroy();
      return;
    }
    HandleAdLoaded(std::move(ad));
  });
  listener.onFailedToLoad = Guard([this, current](const std::string& text) {
    if (current()) HandleAdFailedToLoad(text);
  });
  network_->LoadRewardedAd(settings_.Current().yandexRewardedId, std::move(listener));
  Say("YADS >>> Rewarded Ad is requested");
}

void YandexAdController::HandleAdLoaded(std::shared_ptr<RewardedAd> ad) {
  loading_ = false;
  if (!ad) {
    HandleAdFailedToLoad("the network answered without an advert");
    return;
  }
  DiscardAd();
  rewardedAd = std::move(ad);
  Say("YADS >>> HandleAdLoaded event received");
}

void YandexAdController::HandleAdFailedToLoad(const std::string& text) {
  loading_ = false;
  Say("YADS >>> HandleAdFailedToLoad event received with message: " + text);
}

void YandexAdController::ShowAd(std::function<void(bool)> AdProcessed, std::function<void()> OnError) {
  Say("[YA AD] ShowAd");
  // Stored before the readiness check because FailShow reports through these members; callbacks
  // still pending from an earlier call are replaced without being called.
  adProcessed = std::move(AdProcessed);
  onError = std::move(OnError);
  if (!rewardedAd) {
    Say("YADS >>>  RewardedAd is not ready yet");
    FailShow();
    return;
  }
  RewardedAd* ad = rewardedAd.get();
  showing_ = ad;
  // Notices of an advert other than the one shown (a stale one, or the next one loaded while
  // this one is still on screen) are not this show's.
  auto mine = [this, ad] { return showing_ == ad; };
  RewardedAd::Listener l;
  l.onClicked = Guard([this, mine] {
    if (mine()) HandleAdClicked();
  });
  l.onShown = Guard([this, mine] {
    if (mine()) HandleAdShown();
  });
  l.onFailedToShow = Guard([this, mine](const std::string& text) {
    if (mine()) HandleAdFailedToShow(text);
  });
  l.onImpression = Guard([this, mine](const std::string& data) {
    if (mine()) HandleImpression(data);
  });
  l.onDismissed = Guard([this, mine] {
    if (mine()) HandleAdDismissed();
  });
  l.onRewarded = Guard([this, mine](const AdReward& reward) {
    if (mine()) HandleRewarded(reward);
  });
  ad->SetListener(std::move(l));
  ad->Show();
}

void YandexAdController::HandleRewarded(const AdReward& reward) {
  Say(fmt::format("[YA AD] HandleRewarded event received: amout = {}, type = {}", reward.amount,
                  reward.type));
  // Taken out of the members first, because done may call ShowAd again and store new callbacks
  // there.
  auto done = std::move(adProcessed);
  adProcessed = nullptr;
  onError = nullptr;
  // The advert is used up; the next one loads while this one may still be on screen.
  if (rewardedAd.get() == showing_) {
    rewardedAd->Destroy();
    rewardedAd.reset();
  }
  RequestRewardedAd();
  if (done) done(true);
}

void YandexAdController::HandleAdDismissed() {
  Say("HandleAdDismissed event received");
  // After a reward the stored advert may already be the next one; only the advert that was on
  // screen is discarded.
  if (rewardedAd && rewardedAd.get() == showing_) DiscardAd();
  showing_ = nullptr;
  // Closed without a reward: nothing is called.
  adProcessed = nullptr;
  onError = nullptr;
}

void YandexAdController::HandleImpression(const std::string& rawData) {
  Say("[YA AD] HandleImpression event received with data: " + rawData);
}

void YandexAdController::HandleAdClicked() { Say("[YA AD] HandleAdClicked event received"); }

void YandexAdController::HandleAdShown() { Say("[YA AD] HandleAdShown event received"); }

void YandexAdController::HandleAdFailedToShow(const std::string& text) {
  Say("[YA AD] HandleAdFailedToShow event received with message: " + text);
  showing_ = nullptr;
  DiscardAd();
  FailShow();
  // The callbacks run by FailShow may already have started a load, which a second request would
  // supersede.
  if (!loading_) RequestRewardedAd();
}

void YandexAdController::FailShow() {
  auto error = std::move(onError);
  auto done = std::move(adProcessed);
  onError = nullptr;
  adProcessed = nullptr;
  // Both are called when set, the outcome first and the error action after it.
  if (done) done(false);
  if (error) error();
}

void YandexAdController::DiscardAd() {
  if (!rewardedAd) return;
  // The member is emptied before Destroy, so a notice arriving inside that call finds no stored
  // advert to destroy twice.
  auto ad = std::move(rewardedAd);
  rewardedAd.reset();
  ad->Destroy();
}

}  // namespace lumora
