/*
 * Turns a status reply with a positive reward into a popup, and requests the reward when its
 * button is pressed. The waiting_ flag spans the time between the two, so repeated status replies
 * don't stack popups.
 */
#include "plays/daily_reward_offer.h"

#include <fmt/format.h>

#include "core/info_popup_data.h"
#include "core/server.h"
#include "core/shell.h"
#include "engine/core/log.h"
#include "plays/reward_request.h"
#include "services/localization_model.h"

namespace lumora {

void DailyRewardOffer::Check(const Json& reply) {
  const Json* value = Find(reply, "available_reward");
  const auto reward = value ? IntOrText(*value) : std::nullopt;
  // A missing field is normal and passes silently; only a present but unreadable value is logged.
  if (!reward) {
    if (value) engine::Log("[LOG][REWARD] available_reward is not a whole number");
    return;
  }
  if (*reward <= 0 || !Server::IsUserHasFullyRegidtred() || waiting_) return;
  Shell* shell = Shell::Instance();
  if (!shell) {
    engine::Log("[LOG][REWARD] no shell for the daily reward popup");
    return;
  }
  // Set only after the shell is found; otherwise one failed attempt would block the offers of
  // later replies.
  waiting_ = true;
  const std::string pattern =
      LocalizationModel::GetTextVariantById("Вам начислена ежедневная награда {0} {1}.");
  std::string text;
  // The pattern is a translation read at run time, so a bad placeholder such as {2} throws here;
  // the built-in text then replaces it.
  try {
    text = fmt::format(fmt::runtime(pattern), *reward, LocalizationModel::GetCoinsVariant(*reward));
  } catch (const fmt::format_error&) {
    engine::Log("[LOG][REWARD] the daily reward text does not format");
    text = fmt::format("Вам начислена ежедневная награда {0} {1}.", *reward,
                       LocalizationModel::GetCoinsVariant(*reward));
  }
  shell->ShowInfoPopup(InfoPopupData(LocalizationModel::GetTextVariantById("Поздравляем!"), std::move(text),
                                     1200, LocalizationModel::GetTextVariantById("Забрать награду!"), "",
                                     CoinsPopupImage, Guard([this] { Take(); }), {}, false, true));
}

void DailyRewardOffer::Take() {
  waiting_ = false;
  RewardRequest::GetReward(nullptr);
}

}  // namespace lumora
