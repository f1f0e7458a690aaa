#pragma once
#include <cstdint>
#include <string>

namespace lumora {

// "Вам начислено {0} {1}." with the amount and the word for coins agreeing with it.
std::string AdRewardText(int64_t reward);
// The one-button popup that announces coins credited for an advert; its button plays "coins".
void ShowAdRewardPopup(int64_t reward, const std::string& coinsPopupImage);

}  // namespace lumora
