/*
 * Picks the advert ids for the build's platform; a non-empty configured unit id replaces both
 * rewarded defaults, an empty one keeps them.
 */
#include "coins/ads_settings.h"

#include "core/config.h"

namespace lumora {

const AdsSettings::Platform& AdsSettings::Current() const {
#if defined(__APPLE__)
  return ios;
#else
  return android;
#endif
}

AdsSettings AdsSettings::FromConfig(const AppConfig& config) {
  AdsSettings s;
  if (!config.advertUnitId.empty()) {
    s.android.yandexRewardedId = config.advertUnitId;
    s.ios.yandexRewardedId = config.advertUnitId;
  }
  return s;
}

}  // namespace lumora
