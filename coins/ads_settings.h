#pragma once
#include <string>

namespace lumora {

struct AppConfig;

// The advert configuration: unit ids of the first network, game id and placements of the second,
// per platform.
struct AdsSettings {
  struct Platform {
    std::string yandexRewardedId;
    std::string yandexInterstitialId;
    std::string secondGameId;
    std::string secondRewardedPlacement;
    std::string secondInterstitialPlacement;
  };
  Platform android{"lumora-local-rewarded", "lumora-local-interstitial", "lumora-local-game",
                   "Rewarded_Android", "Interstitial_Android"};
  Platform ios{"lumora-local-rewarded", "lumora-local-interstitial", "lumora-local-game", "Rewarded_iOS",
               "Interstitial_iOS"};
  // The second network runs its test adverts.
  bool secondNetworkTestMode = true;

  // The entry of the platform this build runs on; desktop builds stand in for Android.
  const Platform& Current() const;

  // The configured rewarded unit id replaces the defaults of both platforms.
  static AdsSettings FromConfig(const AppConfig& config);
};

}  // namespace lumora
