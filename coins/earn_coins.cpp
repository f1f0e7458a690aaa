/*
 * Shows rewarded adverts for coins and keeps a stored count that limits them. A tap enters
 * TryShowAd, which checks the limit, then the advert controller, counts the show and passes a
 * callback; a rewarded end sends the request. The reply reaches Respond, which shows the reward
 * popup and starts a short countdown. The count and its time stamp are stored preferences, while
 * the pause lives in delaySec and the running routine.
 */
#include "coins/earn_coins.h"

#include <fmt/format.h>

#include <cmath>

#include "coins/ad_controller.h"
#include "coins/reward_popup.h"
#include "core/shell.h"
#include "core/storage.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"

namespace lumora {

void EarnCoins::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

void EarnCoins::Start() {
  if (timerBlock) timerBlock->SetActive(false);
  Init();
}

void EarnCoins::Init() {
  if (!IsActiveAndEnabled()) return;
  AdController* ads = AdController::Instance();
  const bool ready = ads && ads->IsAdReady(AdController::kYandexAdId, false);
  engine::Log(std::string("[LOG][AD] IsAdReady: ") + (ready ? "True" : "False"));
  if (ready)
    OnAdsReady();
  else
    OnNoAds();
  // Start hides the block before calling Init, so the countdown restarts here only if the block
  // was shown since then.
  if (timerBlock && timerBlock->ActiveSelf()) StartDelay();
}

int64_t EarnCoins::Shows() const {
  int64_t shows = Storage::Prefs().GetInt(kShowsKey).value_or(0);
  engine::Logf("[LOG][AD] GET shows {}", shows);
  return shows;
}

void EarnCoins::SetShows(int64_t value) {
  engine::Logf("[LOG][AD] set shows {}", value);
  auto& prefs = Storage::Prefs();
  // Each write stamps the time, the reset to 0 included, so the period runs from the last change
  // and not from the first show.
  prefs.SetString(kLastAdTimeKey, std::to_string(static_cast<int64_t>(std::floor(Storage::UnixNow()))));
  prefs.SetInt(kShowsKey, value);
}

double EarnCoins::Hours() const {
  std::string stored = Storage::Prefs().GetString(kLastAdTimeKey).value_or("0");
  auto last = ParseInt64(stored);
  if (!last) {
    engine::Logf("[LOG][AD] last_ad_time '{}' is not a time; taken as 0", stored.substr(0, 32));
    // Zero puts the last advert at the epoch, so a bad or absent stamp reads as a wait long over.
    last = 0;
  }
  double hrs = (Storage::UnixNow() - static_cast<double>(*last)) / 3600.0;
  engine::Logf("[LOG][AD] hrs {}", hrs);
  return hrs;
}

bool EarnCoins::AdAvaliable() {
  engine::Log("[LOG][AD] AdAvaliable()");
  // With a limit of 20, a count of 19 still allows one more show; at 20 the next try needs over 2
  // hours since the last change, and then the count returns to 0.
  if (Shows() < showsLimit) return true;
  if (Hours() > delayHrs) {
    SetShows(0);
    return true;
  }
  return false;
}

void EarnCoins::TryShowAd() {
  if (!AdAvaliable()) {
    if (Shell* shell = Shell::Instance()) {
      InfoPopupData data;
      data.title = "Реклама недоступна";
      data.infoText = "Попробуйте позже.";
      data.MainBtnTitle = "OK";
      shell->ShowInfoPopup(std::move(data));
    }
    return;
  }
  AdController* ads = AdController::Instance();
  if (!ads || !ads->IsAdReady(AdController::kYandexAdId, false)) {
    OnNoAds();
    return;
  }
  // Counted before the advert opens, so one closed without a reward uses up a show too.
  SetShows(Shows() + 1);
  ads->ShowRewardedVideo(Guard([this](bool rewarded) { AdProcessed(rewarded); }), AdController::kYandexAdId,
                         false, nullptr);
}

void EarnCoins::AdProcessed(bool isRewarded) {
  if (!isRewarded) return;
  ResetData();
  MakeRequest();
}

void EarnCoins::Respond(const ServerRespond& r) {
  if (r.opCode != opCode || !r.data) return;
  const Json& reply = *r.data;
  const Json* rewardValue = Find(reply, "reward");
  auto reward = rewardValue ? IntOrText(*rewardValue) : std::nullopt;
  if (!reward) {
    engine::Log("[LOG][SERVER] reward reply without an integer reward; dropped");
    return;
  }
  engine::Logf("[LOG][SERVER] GOT reward {}", *reward);
  delaySec = defDelaySec;
  auto after = TextFormAt(reply, "allow_register_after");
  if (after && !after->empty()) {
    // The server's seconds are added to the default: "60" gives 3 + 60 = 63, a negative value
    // gives 3, and anything above a day counts as 86400.
    if (auto extra = ParseInt32(*after))
      delaySec = defDelaySec + std::max(0, std::min(*extra, 24 * 3600));
    else
      engine::Logf("[LOG][AD] allow_register_after '{}' is not an integer", after->substr(0, 32));
  }
  ShowAdRewardPopup(*reward, CoinsPopupImage);
  if (IsActiveAndEnabled())
    StartDelay();
  else if (timerBlock)
    timerBlock->SetActive(false);
}

void EarnCoins::StartDelay() {
  // Stopping the earlier countdown keeps two routines from writing the same text.
  if (delayTask_) StopRoutine(std::exchange(delayTask_, 0));
  delayTask_ = StartRoutine(DelayCountdown());
}

engine::Routine EarnCoins::DelayCountdown() {
  if (timerBlock) timerBlock->SetActive(true);
  // Zero is displayed for a second as well: a delay of 3 shows 3, 2, 1, 0.
  for (int32_t s = delaySec; s >= 0; --s) {
    if (timerText) timerText->SetText(std::to_string(s));
    co_await engine::Seconds(1);
  }
  if (timerBlock) timerBlock->SetActive(false);
}

}  // namespace lumora
