// Adverts for coins: the earn page's adverts and their rewards.
#include "devserver/ops.h"

namespace lumora::devserver {

void RegisterAdsArea(Registry&) {}

}  // namespace lumora::devserver
