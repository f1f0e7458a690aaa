// Comments on plays, profiles and photos.
#include "app/scene_parts.h"

namespace lumora {

void BuildCommentsScene(SceneParts&) {}

}  // namespace lumora
