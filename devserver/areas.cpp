/*
 * Hands one registry to the Register function of each area in turn. Backend's constructor calls it
 * before Registry::Prepare, and Bind comes later still, so pages registered here are present when
 * Install sets up the routes.
 */
#include "devserver/ops.h"

namespace lumora::devserver {

// A new area adds its Register function here and in ops.h.
void RegisterAllAreas(Registry& registry) {
  RegisterConnectionArea(registry);
  RegisterAccountArea(registry);
  RegisterProfileArea(registry);
  RegisterRecoveryArea(registry);
  RegisterHomeArea(registry);
  RegisterNoticesArea(registry);
  RegisterAdsArea(registry);
  RegisterCommentsArea(registry);
  RegisterMediaArea(registry);
  RegisterPlaysArea(registry);
  RegisterWinnersArea(registry);
  RegisterWheelArea(registry);
  RegisterStreamsArea(registry);
  RegisterStoreArea(registry);
  RegisterEngagementArea(registry);
  RegisterCommunityArea(registry);
  RegisterMessagingArea(registry);
  RegisterPhotosArea(registry);
}

}  // namespace lumora::devserver
