/*
 * Words the notice of coins earned by an advert and hands the shell a one-button popup that shows
 * it; no coins are credited here.
 */
#include "coins/reward_popup.h"

#include <fmt/format.h>

#include "core/info_popup_data.h"
#include "core/shell.h"
#include "engine/core/log.h"
#include "services/localization_model.h"
#include "ui/small_widgets.h"

namespace lumora {

std::string AdRewardText(int64_t reward) {
  return fmt::format("Вам начислено {0} {1}.", reward, LocalizationModel::GetCoinsVariant(reward));
}

void ShowAdRewardPopup(int64_t reward, const std::string& coinsPopupImage) {
  Shell* shell = Shell::Instance();
  // Without a shell the notice is dropped, not kept for later, and the caller learns nothing of it
  // beyond the log line.
  if (!shell) {
    engine::Log("[LOG][AD] no shell for the reward popup");
    return;
  }
  InfoPopupData data;
  data.title = "Поздравляем!";
  data.infoText = AdRewardText(reward);
  data.size = 1200;
  data.MainBtnTitle = "Забрать приз!";
  data.ContentImage = coinsPopupImage;
  data.CallbackRight = [] { SoundsController::PlaySound("coins"); };
  data.TwoButtons = false;
  data.ForceClosePressBtns = true;
  shell->ShowInfoPopup(std::move(data));
}

}  // namespace lumora
