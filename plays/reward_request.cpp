/*
 * Sends the reward request for whoever asks, announces the reply in a popup and then runs the
 * asker's callback. GetReward stores the callback and calls the action published by the enabled
 * component; the reply comes back through OnServerRespond to Respond, then ShowPopup, and the
 * popup's button leads to OnGetReward. The action and the callback are static, so a second
 * GetReward replaces a callback that is still waiting.
 */
#include "plays/reward_request.h"

#include <fmt/format.h>

#include "core/info_popup_data.h"
#include "core/scene_links.h"
#include "core/shell.h"
#include "engine/core/log.h"
#include "media/media_hub.h"
#include "services/localization_model.h"
#include "ui/small_widgets.h"

namespace lumora {

RewardRequest::RewardRequest() {
  opCode = OpCode::take_reward;
  requestType = RequestType::POST;
  CoinsPopupImage = kCoinsPopupImage;
}

RewardRequest::~RewardRequest() {
  // Another instance may have been enabled since and taken over the static action, so only the
  // registered one clears it.
  if (registered_ == this) {
    registered_ = nullptr;
    GetRewardAction = nullptr;
  }
}

void RewardRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode != opCode) return;
    // A reply without data goes on as an empty object, which Respond then logs as a missing
    // reward.
    Respond(r.data ? *r.data : Json::object());
  };
  registered_ = this;
  GetRewardAction = Guard([this] { Send(); });
  if (auto* links = SceneLinks::Of(*this))
    provided_ = links->takeReward.Provide(
        Guard([](std::function<void()> afterPopup) { GetReward(std::move(afterPopup)); }));
}

void RewardRequest::OnDisable() {
  BaseRequest::OnDisable();
  provided_.Disconnect();
  if (registered_ == this) {
    registered_ = nullptr;
    GetRewardAction = nullptr;
  }
}

void RewardRequest::GetReward(std::function<void()> callback) {
  CallBack = std::move(callback);
  if (!GetRewardAction) {
    engine::Log("[LOG][REWARD] no reward component to take the reward");
    return;
  }
  // Called through a copy: if the call leads to OnDisable, GetRewardAction is emptied while the
  // copy keeps the running function alive.
  auto action = GetRewardAction;
  action();
}

void RewardRequest::Send() {
  SetRequestTypeAndResetData(requestType, opCode);
  BaseRequest::MakeRequest();
}

void RewardRequest::Respond(const Json& reply) {
  const auto text = TextFormAt(reply, "reward");
  const auto reward = text ? ParseInt64(*text) : std::nullopt;
  if (!reward) {
    engine::Logf("[LOG][REWARD] reward is not a whole number: {}", text.value_or("(missing)"));
    return;
  }
  ShowPopup(*reward);
}

std::string RewardText(int64_t reward) {
  const std::string pattern = LocalizationModel::GetTextVariantById("Вам начислена награда: {0} {1}.");
  // The pattern comes from the localization at run time, so a bad placeholder such as {2} shows up
  // only as an exception here. The built-in pattern then takes its place.
  try {
    return fmt::format(fmt::runtime(pattern), reward, LocalizationModel::GetCoinsVariant(reward));
  } catch (const fmt::format_error&) {
    engine::Log("[LOG][REWARD] the reward text does not format");
    return fmt::format("Вам начислена награда: {0} {1}.", reward, LocalizationModel::GetCoinsVariant(reward));
  }
}

void RewardRequest::ShowPopup(int64_t reward) {
  Shell* shell = Shell::Instance();
  if (!shell) {
    engine::Log("[LOG][REWARD] no shell for the reward popup");
    return;
  }
  InfoPopupData data;
  data.title = LocalizationModel::GetTextVariantById("Поздравляем!");
  data.infoText = RewardText(reward);
  data.size = 1200;
  data.MainBtnTitle = LocalizationModel::GetTextVariantById("Спасибо!");
  data.ContentImage = CoinsPopupImage;
  data.CallbackRight = Guard([this] { OnGetReward(); });
  data.TwoButtons = false;
  data.ForceClosePressBtns = true;
  shell->ShowInfoPopup(std::move(data));
}

void RewardRequest::OnGetReward() {
  SoundsController::PlaySound("coins");
  if (CallBack) {
    // Emptied before the call, so it runs once, and a callback that calls GetReward again can
    // store a new one without losing it.
    auto callback = std::exchange(CallBack, nullptr);
    callback();
  }
}

}  // namespace lumora
