// The play page: details, registration flow, teams and progress.
#include "app/scene_parts.h"

namespace lumora {

void BuildPlayScene(SceneParts&) {}

}  // namespace lumora
