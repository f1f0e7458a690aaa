#pragma once

namespace lumora {

struct SceneParts;

// Builds the UserAccount page and wires its requests.
void BuildProfilePage(SceneParts& parts);

}  // namespace lumora
