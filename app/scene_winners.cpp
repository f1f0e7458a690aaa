// Winners, rewards and delivery of prizes.
#include "app/scene_parts.h"

namespace lumora {

void BuildWinnersScene(SceneParts&) {}

}  // namespace lumora
