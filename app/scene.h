#pragma once
#include <string>
#include <vector>

#include "ui/app_context.h"

namespace lumora {

// Builds every node under ctx.scene.Root(). Called once at start and after each restart.
void BuildScene(AppContext& ctx);

// A link between subsystems that no subsystem serves yet, and the subsystem it waits for.
struct PendingLink {
  const char* link;
  const char* waitsFor;
  // Served meanwhile by opening this subsystem's titled page (its name), or not served at all.
  const char* placeholderPage = nullptr;
};
// Kept beside the module list, so what is still missing can be read off one page; it must be
// empty once the last subsystem has landed.
const std::vector<PendingLink>& PendingLinks();

}  // namespace lumora
