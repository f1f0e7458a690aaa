#pragma once

namespace lumora {

struct SceneParts;

// Builds the gallery page and the large photo page and provides openGallery and openGalleryPhoto.
void BuildGalleryPages(SceneParts& parts);

}  // namespace lumora
