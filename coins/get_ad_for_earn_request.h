#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "engine/core/scheduler.h"

namespace engine {
class Label;
class Node;
class TextTarget;
}  // namespace engine

namespace lumora {

// The earn page: asks the back end when the next advert may be watched, counts down to it,
// shows the advert and claims its reward.
class GetAdForEarnRequest : public BaseRequest {
 public:
  static constexpr double kAdRequestGrace = 5;  // seconds before the watchdog re-checks
  static constexpr int kWaitForAdsTries = 5;

  std::string show_ads;             // the advert id from the back end
  int32_t allowRegisterAfter = -1;  // seconds until the next advert; -1: none pending
  double showTimerTime = -1;        // app time the busy indicator was last shown
  double timeAdRequest = -1;
  bool adRequested = false;

  // Views the scene sets; any may be null.
  engine::Label* timerText = nullptr;
  engine::Node* timerBack = nullptr;
  engine::Node* loader = nullptr;
  engine::Node* noAdsFound = nullptr;
  std::string CoinsPopupImage;
  engine::TextTarget* rewardForFriendText = nullptr;
  engine::TextTarget* dailyRewardText = nullptr;
  engine::Node* noPremiumBlock = nullptr;

  // What the page shows only once loaded (the balance, the rewards, the watch button), and what
  // it shows meanwhile: a status text and a button to try again when a load failed.
  std::vector<engine::Node*> loadedViews;
  engine::Node* loadingBlock = nullptr;
  engine::TextTarget* loadingText = nullptr;
  engine::Node* loadingRetryBtn = nullptr;
  // The balance and the rewards are known, or the balance changed: the scene refreshes what shows them.
  engine::Event<> OnDataLoaded;

  // The daily reward the back end holds (get_notifications' available_reward), claimed here.
  engine::Node* dailyClaimBlock = nullptr;
  engine::TextTarget* dailyClaimText = nullptr;
  int64_t availableReward = 0;
  void ClaimDailyReward();
  // An advert of the back end's is on offer now: one watched would be credited.
  bool OfferStands() const { return !needOffer_ && !CountdownRunning() && !WaitRunning() && !adRequested; }

  // The page opened: loads the user's record and the premium status, then Init.
  void Open();
  bool DataLoaded() const { return loadState_ == LoadState::Loaded; }
  // Shows the loaded texts and asks for the next advert.
  void Init();
  // The watch button.
  void TryShowAd();
  void AdProcessed(bool isRewarded);
  void ShowTimer(int32_t totalWait);
  void UpdateBtn(int32_t secLeft);
  void TryShowPlayBtn();
  // "Реклама будет доступна через …" for a wait of secLeft seconds (> 0).
  static std::string TimerText(int32_t secLeft);

  bool CountdownRunning() const { return countdown_ != 0; }
  bool WaitRunning() const { return wait_ != 0; }

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void Respond(const ServerRespond& respond);
  // After a reply's wait: count down, or check the advert now.
  void AfterWait(int32_t wait);
  void StopTimers();
  // Sends get_ad_for_earn, with the busy indicator up when busy.
  void RequestOffer(bool busy = true);
  // A reply the page cannot act on: says so, with a button that asks again.
  void ReplyUnreadable(const std::string& message);
  void StartCountdown(int32_t totalWait);
  void ShowLoader();
  void RequestAd();
  bool AdReady();
  engine::Routine Countdown(int32_t totalWait, uint64_t generation);
  engine::Routine WaitForAds(uint64_t generation);

  enum class LoadState { Idle, Loading, Failed, Loaded };
  void ShowLoadState(LoadState state);
  void LoadStep();
  void WatchPremium();
  void ReadDailyReward(const Json& status);
  LoadState loadState_ = LoadState::Idle;
  bool userLoaded_ = false, premiumLoaded_ = false;
  const void* watchedPremium_ = nullptr;
  engine::ScopedConnection premiumAnswered_, premiumFailed_;

  // A routine that ends by itself clears its id only when no newer one replaced it.
  engine::TaskId countdown_ = 0;
  engine::TaskId wait_ = 0;
  uint64_t countdownGeneration_ = 0;
  uint64_t waitGeneration_ = 0;
  // No advert of the back end's stands on offer (a wait was due, or a reward used it up): the
  // next one needs a fresh get_ad_for_earn.
  bool needOffer_ = false;
};

}  // namespace lumora
