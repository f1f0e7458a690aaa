// Pictures and videos: the templates and references the loaders take from the hub.
#include "app/scene_parts.h"

namespace lumora {

void BuildMediaScene(SceneParts&) {}

}  // namespace lumora
