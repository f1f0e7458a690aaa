// The wheel of fortune.
#include "app/scene_parts.h"

namespace lumora {

void BuildWheelScene(SceneParts&) {}

}  // namespace lumora
