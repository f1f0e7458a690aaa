/*
 * Runs the earn page as a loop between the back end and the advert controller. Open loads the user
 * record and the premium status; once both are in, LoadStep calls Init, which requests an offer.
 * The reply's wait goes to AfterWait, which counts down, checks the advert or asks again, and a
 * rewarded advert sends the claim whose reply feeds the same step. The flag needOffer_ records
 * that a fresh offer is due, and the ids countdown_ and wait_ tell which routine is running.
 * Routines start only on an active component, so a wait that arrives earlier is kept in
 * allowRegisterAfter for OnEnable.
 */
#include "coins/get_ad_for_earn_request.h"

#include <fmt/format.h>

#include <climits>

#include "coins/ad_controller.h"
#include "coins/reward_popup.h"
#include "core/info_popup_data.h"
#include "core/premium_controller.h"
#include "core/scene_links.h"
#include "core/shell.h"
#include "core/user_data.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "engine/ui/text_target.h"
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
  // The format follows the size of the wait: 45 gives "45 cек.", 125 gives "02:05" and 3725 gives
  // "01:02:05".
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
  OnServerError = [this](OpCode op, const Json& error) {
    // A failed user request matters only during loading; once the page is loaded, a failed refresh
    // leaves the views as they are.
    if (op == OpCode::get_my_info && loadState_ == LoadState::Loading) ShowLoadState(LoadState::Failed);
    // Errors that the silent sign-in will repeat are passed over, because that request goes out
    // again and its answer arrives in Respond.
    if ((op == OpCode::get_ad_for_earn || op == OpCode::take_reward_for_ad) &&
        !SilentSignInWillRepeat(error)) {
      // The error popup says what happened; the button then asks the back end again.
      StopTimers();
      adRequested = false;
      needOffer_ = true;
      Show(loader, false);
      Show(timerBack, false);
      Show(noAdsFound, true);
    }
  };
  // Picks up a wait that StartCountdown stored while the component was inactive. Zero counts too:
  // it skips the ticking and goes straight to the checks; -1 means there is nothing to resume.
  if (allowRegisterAfter >= 0) StartCountdown(allowRegisterAfter);
}

void GetAdForEarnRequest::Open() {
  userLoaded_ = false;
  // Without a premium controller no answer will come, so that half of the load counts as done from
  // the start.
  premiumLoaded_ = !PremiumController::Get();
  ShowLoadState(LoadState::Loading);
  UserData::Init(*this);
  Show(dailyClaimBlock, false);
  if (PremiumController* premium = PremiumController::Get()) {
    // Connected before the request goes out, so that its answer cannot be missed.
    WatchPremium();
    // Its own request, so its reply also updates the premium status; the daily reward is read here.
    premium->SetRequestTypeAndResetData(RequestType::GET, OpCode::get_notifications);
    premium->MakeRequest(RequestType::GET, OpCode::get_notifications, Guard([this](const ServerRespond& r) {
                           if (r.opCode == OpCode::get_notifications && r.data) ReadDailyReward(*r.data);
                         }));
  }
}

void GetAdForEarnRequest::ReadDailyReward(const Json& status) {
  const Json* value = Find(status, "available_reward");
  availableReward = value ? IntOrText(*value).value_or(0) : 0;
  const bool waiting = availableReward > 0;
  if (dailyClaimText && waiting)
    dailyClaimText->SetText(fmt::format("Ежедневная награда ждёт вас: {0} {1}", availableReward,
                                        LocalizationModel::GetCoinsVariant(availableReward)));
  Show(dailyClaimBlock, waiting);
}

void GetAdForEarnRequest::ClaimDailyReward() {
  auto* links = SceneLinks::Of(*this);
  if (!links || availableReward <= 0) return;
  // Once: the block goes with the tap, so a second tap cannot claim again.
  Show(dailyClaimBlock, false);
  // Zeroed as well as hidden, so the check above refuses another claim until a new status reports
  // a reward.
  availableReward = 0;
  links->takeReward(Guard([this] { OnDataLoaded(); }));
}

// The premium status arrives through its own component: the page follows that component's
// answers to get_notifications, a repeat after a silent sign-in included.
void GetAdForEarnRequest::WatchPremium() {
  PremiumController* premium = PremiumController::Get();
  // Open can run again on a retry; comparing the pointer avoids connecting twice to the same
  // controller.
  if (!premium || watchedPremium_ == premium) return;
  watchedPremium_ = premium;
  // The controller may be answering some other request, so its events count only while the current
  // one is get_notifications.
  auto asking = [premium] {
    const auto& current = premium->CurrentRequest();
    return current && current->opCode == OpCode::get_notifications;
  };
  premiumAnswered_ = premium->SceneEventsGroup.OnServerAswered.Connect(Guard([this, asking] {
    if (!asking() || premiumLoaded_) return;
    premiumLoaded_ = true;
    LoadStep();
  }));
  premiumFailed_ = premium->SceneEventsGroup.ServerAnsweredWithError.Connect(Guard([this, asking] {
    if (asking() && !premiumLoaded_ && loadState_ == LoadState::Loading) ShowLoadState(LoadState::Failed);
  }));
}

void GetAdForEarnRequest::LoadStep() {
  // The two halves may finish in either order: the first call returns here and the second goes on.
  // The Loaded test keeps a later answer from running Init again.
  if (!userLoaded_ || !premiumLoaded_ || loadState_ == LoadState::Loaded) return;
  // The state changes before the event fires, so listeners that ask DataLoaded get true.
  ShowLoadState(LoadState::Loaded);
  OnDataLoaded();
  Init();
}

void GetAdForEarnRequest::ShowLoadState(LoadState state) {
  loadState_ = state;
  const bool loaded = state == LoadState::Loaded;
  for (engine::Node* view : loadedViews) Show(view, loaded);
  // The block stays up after a failure too, since it carries the error text beside the retry
  // button.
  Show(loadingBlock, !loaded);
  Show(loadingRetryBtn, state == LoadState::Failed);
  if (loadingText)
    loadingText->SetText(
        state == LoadState::Failed
            ? "Не удалось загрузить баланс и награды. Проверьте соединение и попробуйте снова."
            : "Загрузка…");
}

void GetAdForEarnRequest::Init() {
  if (rewardForFriendText)
    rewardForFriendText->SetText(
        fmt::format("{0} монет за регистрацию друга по твоей ссылке", PremiumController::RewardForFriend));
  if (dailyRewardText) {
    const int32_t daily = PremiumController::DailyReward;
    const std::string coins = LocalizationModel::GetCoinsVariant(daily);
    std::string text;
    // The localized text is a format string known only at run time, so a broken placeholder in it
    // throws. The built-in text then takes its place and Init carries on.
    try {
      text = fmt::format(fmt::runtime(LocalizationModel::GetTextVariantById("Каждый день дарим {0} {1}")),
                         daily, coins);
    } catch (const fmt::format_error&) {
      engine::Log("[LOG][AD] the daily reward text does not format");
      text = fmt::format("Каждый день дарим {0} {1}", daily, coins);
    }
    dailyRewardText->SetText(std::move(text));
  }
  const PremiumController* premium = PremiumController::Get();
  // The controller's status takes precedence; the server's flag is used when there is no
  // controller.
  Show(noPremiumBlock, !(premium ? premium->IsPremium() : Server::IsPremium()));
  if (timerText) timerText->SetText("");
  Show(timerBack, false);
  Show(noAdsFound, false);
  RequestOffer();
}

void GetAdForEarnRequest::RequestOffer(bool busy) {
  if (busy) ShowLoader();
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_ad_for_earn);
  MakeRequest();
}

void GetAdForEarnRequest::ReplyUnreadable(const std::string& message) {
  StopTimers();
  adRequested = false;
  // Forgets the stored wait, so that OnEnable does not resume a countdown the back end has not
  // confirmed.
  allowRegisterAfter = -1;
  Show(loader, false);
  Show(timerBack, false);
  Show(noAdsFound, true);
  Shell* shell = Shell::Instance();
  if (!shell) return;
  shell->ShowInfoPopup(InfoPopupData("Реклама", message, 0, "Попробовать снова", "", "",
                                     Guard([this] { RequestOffer(); }), {}, false, true));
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
  // Update compares the clock with this deadline and checks the advert again if no callback has
  // come within kAdRequestGrace seconds.
  timeAdRequest = Time() + kAdRequestGrace;
  if (AdController* ads = AdController::Instance()) {
    ads->ShowRewardedVideo(Guard([this](bool rewarded) { AdProcessed(rewarded); }), AdController::kYandexAdId,
                           false, nullptr);
  } else {
    engine::Log("[LOG][AD] no advert controller");
    // A missing controller is treated as an advert that ended without a reward, so the page
    // returns to its usual check instead of waiting for a callback.
    AdProcessed(false);
  }
}

void GetAdForEarnRequest::TryShowAd() {
  // While a countdown runs, the request is left to it: Countdown asks for the offer itself when it
  // reaches zero.
  if (needOffer_ && !CountdownRunning()) {
    RequestOffer();
    return;
  }
  ShowLoader();
  if (AdReady()) {
    RequestAd();
    return;
  }
  StopTimers();
  if (!IsActiveAndEnabled()) return;
  // The number goes up before the routine starts and is handed to it. A routine holding an older
  // number then knows that wait_ belongs to a newer one and must not be cleared.
  const uint64_t generation = ++waitGeneration_;
  wait_ = StartRoutine(WaitForAds(generation));
}

engine::Routine GetAdForEarnRequest::WaitForAds(uint64_t generation) {
  engine::Log("[LOG][AD] WaitForSeconds 5");
  for (int i = 0; i < kWaitForAdsTries; ++i) {
    co_await engine::Seconds(1);
    if (AdReady()) {
      // Cleared before the advert is requested: its callback can reach StopTimers, which would
      // otherwise stop this very routine.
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
  // Zero rather than -1: if the page is disabled and enabled again before a reply sets the next
  // wait, OnEnable starts a new check.
  allowRegisterAfter = 0;
  // The advert has answered: the watchdog is for adverts that end without a word.
  adRequested = false;
  if (isRewarded) {
    SetRequestTypeAndResetData(RequestType::GET, OpCode::take_reward_for_ad);
    MakeRequest();
    return;
  }
  // No reward means nothing to claim, and needOffer_ stays as it was. A countdown of 0 looks for
  // an advert again, or asks for an offer if one is due.
  StopTimers();
  StartCountdown(0);
}

void GetAdForEarnRequest::StopTimers() {
  // The id is zeroed as it is passed on, so CountdownRunning and WaitRunning turn false together
  // with the stop.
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
  // The wait now lives in this routine, so nothing is left for OnEnable to start a second time.
  allowRegisterAfter = -1;
  ShowLoader();
  int32_t secLeft = totalWait;
  // A total of 3 shows 3, 2 and 1 for a second each; a total of 0 skips the loop.
  while (secLeft > 0) {
    UpdateBtn(secLeft);
    engine::Logf("[LOG][AD] Wait for  timer {}", secLeft);
    co_await engine::Seconds(1);
    --secLeft;
  }
  UpdateBtn(0);
  if (needOffer_) {
    // The back end credits only an advert it offered once the wait was over: ask for it. The
    // button stays usable meanwhile; the answer comes long before an advert ends.
    if (generation == countdownGeneration_) countdown_ = 0;
    RequestOffer(false);
    co_return;
  }
  bool ready = AdReady();
  if (!ready) {
    engine::Log("[LOG][AD] Not Ready Wait 5 sec");
    // An advert that loads meanwhile is taken at once rather than after "no advert".
    for (int i = 0; i < kWaitForAdsTries && !ready; ++i) {
      co_await engine::Seconds(1);
      ready = AdReady();
    }
  }
  // Must come before TryShowPlayBtn, which starts another check only when both ids are 0, and
  // OfferStands stays false while the id is set.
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
  // The busy indicator gives way to the timer, so the two are not shown together.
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
  // Reached after a claim whose reply sets no wait: the used offer has to be replaced first. A
  // get_ad_for_earn reply with no wait has just cleared needOffer_, so it passes to the next
  // branch and cannot set off endless requests.
  if (wait <= 0 && needOffer_) {
    RequestOffer(false);
    return;
  }
  if (wait <= 0) {
    TryShowPlayBtn();
    return;
  }
  StopTimers();
  StartCountdown(wait);
}

void GetAdForEarnRequest::Update() {
  if (adRequested && Time() > timeAdRequest) {
    // Cleared first, so the watchdog fires once per requested advert and not on each frame.
    adRequested = false;
    TryShowPlayBtn();
  }
}

void GetAdForEarnRequest::Respond(const ServerRespond& r) {
  if (!r.data) return;
  const Json& reply = *r.data;
  if (r.opCode == OpCode::get_my_info) {
    // Stored here as well: a repeat after the silent sign-in comes without the request's callback.
    UserData::SetUserData(reply);
    // After loading, a later reply refreshes the stored record but does not restart the page.
    if (loadState_ == LoadState::Loaded) return;
    userLoaded_ = true;
    LoadStep();
    return;
  }
  if (r.opCode == OpCode::get_ad_for_earn) {
    auto ads = TextFormAt(reply, "show_ads");
    auto wait = Int32At(reply, "allow_register_after");
    // Both fields are required, and neither member changes until both are read, so a partial reply
    // cannot pair a new advert with an old wait.
    if (!ads || !wait) {
      engine::Log("[LOG][AD] get_ad_for_earn reply without show_ads or allow_register_after");
      ReplyUnreadable("Не удалось узнать, когда будет доступна реклама: сервер прислал неполный ответ.");
      return;
    }
    show_ads = *ads;
    allowRegisterAfter = *wait;
    // No advert stands on offer while the back end still makes the user wait.
    needOffer_ = *wait > 0;
    AfterWait(*wait);
    return;
  }
  if (r.opCode == OpCode::take_reward_for_ad) {
    const Json* rewardValue = Find(reply, "reward");
    auto reward = rewardValue ? IntOrText(*rewardValue) : std::nullopt;
    // Set before the reward is checked, because the claim has used up the offer even when the
    // reply cannot be read.
    needOffer_ = true;
    if (!reward) {
      engine::Log("[LOG][AD] take_reward_for_ad reply without an integer reward");
      ReplyUnreadable(
          "Не удалось узнать, сколько монет начислено за рекламу: сервер прислал неполный ответ.");
      return;
    }
    // Shown before the wait is read, so a reply without a wait still tells the user about the
    // coins.
    ShowAdRewardPopup(*reward, CoinsPopupImage);
    auto wait = Int32At(reply, "allow_register_after");
    if (!wait) {
      // The wait is the back end's to say: ask it again rather than guess.
      engine::Log("[LOG][AD] take_reward_for_ad reply without allow_register_after; asking again");
      RequestOffer();
      return;
    }
    allowRegisterAfter = *wait;
    AfterWait(*wait);
  }
}

}  // namespace lumora
