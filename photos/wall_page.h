#pragma once

namespace lumora {

struct SceneParts;

// The photo wall page with its user search, and the page that shows one wall photo large.
void BuildWallPages(SceneParts& parts);

}  // namespace lumora
