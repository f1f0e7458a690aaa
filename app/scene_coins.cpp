// Earning coins by adverts.
#include "app/scene_parts.h"

namespace lumora {

void BuildCoinsScene(SceneParts&) {}

}  // namespace lumora
