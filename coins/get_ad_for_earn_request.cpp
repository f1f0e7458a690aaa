#include "coins/get_ad_for_earn_request.h"

#include <fmt/format.h>

#include <climits>

#include "coins/ad_controller.h"
#include "coins/reward_popup.h"
#include "core/premium_controller.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "services/localization_model.h"

namespace lumora {
namespace {

void Show(engine::Node* node, bool on) {
  if (node) node->SetActive(on);
}

// A reply's integer (JSON integer or decimal text) clamped to 32 bits; nullopt when absent or not one.
std::optional<int32_t> Int32At(const Json& reply, std::string_view key) {
  const Json* v = Find(reply, key);
  auto value = v ? IntOrText(*v) : std::nullopt;
  if (!value) return std::nullopt;
  if (*value > INT32_MAX) return INT32_MAX;
  if (*value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(*value);
}

}  // namespace

std::string GetAdForEarnRequest::TimerText(int32_t secLeft) {
  std::string time;
  if (secLeft < 60) {
    time = fmt::format("{:02} cек.", secLeft);
  } else if (secLeft < 3600) {
    time = fmt::format("{:02}:{:02}", secLeft / 60, secLeft % 60);
  } else {
    time = fmt::format("{:02}:{:02}:{:02}", secLeft / 3600, secLeft / 60 % 60, secLeft % 60);
  }
  return "Реклама будет доступна через " + time;
}

void GetAdForEarnRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
  if (allowRegisterAfter >= 0) StartCountdown(allowRegisterAfter);
}

void GetAdForEarnRequest::Init() {
  if (rewardForFriendText)
    rewardForFriendText->SetText(
        fmt::format("{0} монет за регистрацию друга по твоей ссылке", PremiumController::RewardForFriend));
  if (dailyRewardText)
    dailyRewardText->SetText(fmt::format("Каждый день дарим {0} {1}", PremiumController::DailyReward,
                                         LocalizationModel::GetCoinsVariant(PremiumController::DailyReward)));
  const PremiumController* premium = PremiumController::Get();
  Show(noPremiumBlock, !(premium ? premium->IsPremium() : Server::IsPremium()));
  if (timerText) timerText->SetText("");
  Show(timerBack, false);
  Show(noAdsFound, false);
  ShowLoader();
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_ad_for_earn);
  MakeRequest();
}

void GetAdForEarnRequest::ShowLoader() {
  // A fresh check: the last "no advert" no longer holds.
  Show(noAdsFound, false);
  Show(loader, true);
  showTimerTime = Time();
}

bool GetAdForEarnRequest::AdReady() {
  AdController* ads = AdController::Instance();
  return ads && ads->IsAdReady(show_ads, false);
}

void GetAdForEarnRequest::RequestAd() {
  adRequested = true;
  timeAdRequest = Time() + kAdRequestGrace;
  if (AdController* ads = AdController::Instance()) {
    ads->ShowRewardedVideo(Guard([this](bool rewarded) { AdProcessed(rewarded); }), AdController::kYandexAdId,
                           false, nullptr);
  } else {
    engine::Log("[LOG][AD] no advert controller");
    AdProcessed(false);
  }
}

void GetAdForEarnRequest::TryShowAd() {
  ShowLoader();
  if (AdReady()) {
    RequestAd();
    return;
  }
  StopTimers();
  if (!IsActiveAndEnabled()) return;
  const uint64_t generation = ++waitGeneration_;
  wait_ = StartRoutine(WaitForAds(generation));
}

engine::Routine GetAdForEarnRequest::WaitForAds(uint64_t generation) {
  engine::Log("[LOG][AD] WaitForSeconds 5");
  for (int i = 0; i < kWaitForAdsTries; ++i) {
    co_await engine::Seconds(1);
    if (AdReady()) {
      if (generation == waitGeneration_) wait_ = 0;
      RequestAd();
      if (countdown_) StopRoutine(std::exchange(countdown_, 0));
      StartCountdown(3);
      co_return;
    }
  }
  // Nothing came: say so instead of leaving the busy indicator over the button.
  if (generation == waitGeneration_) wait_ = 0;
  engine::Log("[LOG][AD] NoAd");
  Show(noAdsFound, true);
  Show(loader, false);
}

void GetAdForEarnRequest::AdProcessed(bool isRewarded) {
  allowRegisterAfter = 0;
  // The advert has answered: the watchdog is for adverts that end without a word.
  adRequested = false;
  if (isRewarded) {
    SetRequestTypeAndResetData(RequestType::GET, OpCode::take_reward_for_ad);
    MakeRequest();
    return;
  }
  StopTimers();
  StartCountdown(0);
}

void GetAdForEarnRequest::StopTimers() {
  if (countdown_) StopRoutine(std::exchange(countdown_, 0));
  if (wait_) StopRoutine(std::exchange(wait_, 0));
}

void GetAdForEarnRequest::StartCountdown(int32_t totalWait) {
  if (!IsActiveAndEnabled()) {
    // Kept for OnEnable.
    allowRegisterAfter = totalWait;
    return;
  }
  const uint64_t generation = ++countdownGeneration_;
  countdown_ = StartRoutine(Countdown(totalWait, generation));
}

void GetAdForEarnRequest::ShowTimer(int32_t totalWait) {
  StopTimers();
  StartCountdown(totalWait);
}

engine::Routine GetAdForEarnRequest::Countdown(int32_t totalWait, uint64_t generation) {
  engine::Logf("[LOG][AD] ShowTimer totalWait {}", totalWait);
  allowRegisterAfter = -1;
  ShowLoader();
  int32_t secLeft = totalWait;
  while (secLeft > 0) {
    UpdateBtn(secLeft);
    engine::Logf("[LOG][AD] Wait for  timer {}", secLeft);
    co_await engine::Seconds(1);
    --secLeft;
  }
  UpdateBtn(0);
  bool ready = AdReady();
  if (!ready) {
    engine::Log("[LOG][AD] Not Ready Wait 5 sec");
    // An advert that loads meanwhile is taken at once rather than after "no advert".
    for (int i = 0; i < kWaitForAdsTries && !ready; ++i) {
      co_await engine::Seconds(1);
      ready = AdReady();
    }
  }
  if (generation == countdownGeneration_) countdown_ = 0;
  if (ready) {
    engine::Log("[LOG][AD] Ready");
    Show(loader, false);
    TryShowPlayBtn();
    co_return;
  }
  Show(noAdsFound, true);
  Show(loader, false);
  engine::Log("[LOG][AD] NoAd");
}

void GetAdForEarnRequest::UpdateBtn(int32_t secLeft) {
  engine::Logf("UpdateBtn secLeft {}", secLeft);
  if (secLeft <= 0) {
    if (timerText) timerText->SetText("");
    Show(timerBack, false);
    return;
  }
  if (timerText) timerText->GetNode().SetActive(true);
  Show(loader, false);
  Show(timerBack, true);
  if (timerText) timerText->SetText(TimerText(secLeft));
}

void GetAdForEarnRequest::TryShowPlayBtn() {
  engine::Log("[LOG][AD] Check AD");
  if (AdReady()) {
    engine::Log("[LOG][AD]  AD ready");
    Show(loader, false);
    return;
  }
  engine::Log("[LOG][AD]  still loading");
  // Check again for a while, then tell the user, rather than keep the indicator up for good.
  if (!countdown_ && !wait_) StartCountdown(0);
}

void GetAdForEarnRequest::AfterWait(int32_t wait) {
  if (wait <= 0) {
    TryShowPlayBtn();
    return;
  }
  StopTimers();
  StartCountdown(wait);
}

void GetAdForEarnRequest::Update() {
  if (adRequested && Time() > timeAdRequest) {
    adRequested = false;
    TryShowPlayBtn();
  }
}

void GetAdForEarnRequest::Respond(const ServerRespond& r) {
  if (!r.data) return;
  const Json& reply = *r.data;
  if (r.opCode == OpCode::get_ad_for_earn) {
    auto ads = TextFormAt(reply, "show_ads");
    auto wait = Int32At(reply, "allow_register_after");
    if (!ads || !wait) {
      engine::Log("[LOG][AD] get_ad_for_earn reply without show_ads or allow_register_after; dropped");
      return;
    }
    show_ads = *ads;
    allowRegisterAfter = *wait;
    AfterWait(*wait);
    return;
  }
  if (r.opCode == OpCode::take_reward_for_ad) {
    const Json* rewardValue = Find(reply, "reward");
    auto reward = rewardValue ? IntOrText(*rewardValue) : std::nullopt;
    if (!reward) {
      engine::Log("[LOG][AD] take_reward_for_ad reply without an integer reward; dropped");
      return;
    }
    ShowAdRewardPopup(*reward, CoinsPopupImage);
    auto wait = Int32At(reply, "allow_register_after");
    if (!wait) {
      engine::Log("[LOG][AD] take_reward_for_ad reply without allow_register_after");
      return;
    }
    allowRegisterAfter = *wait;
    AfterWait(*wait);
  }
}

}  // namespace lumora
