/*
 * Climbs from a node through its ancestors, itself first: an enabled group that refuses ends the
 * walk with false, even one ignoring its parents; ignoring parents or running out of ancestors
 * gives true.
 */
#include "engine/ui/canvas_group.h"

#include "engine/core/node.h"

namespace engine {

bool GroupsAllowInteraction(const Node& node) {
  for (const Node* n = &node; n; n = n->Parent()) {
    if (auto* g = n->GetComponent<CanvasGroup>(); g && g->Enabled()) {
      if (!g->Interactable()) return false;
      if (g->IgnoreParentGroups()) return true;
    }
  }
  return true;
}

bool GroupsBlockRaycasts(const Node& node) {
  for (const Node* n = &node; n; n = n->Parent()) {
    if (auto* g = n->GetComponent<CanvasGroup>(); g && g->Enabled()) {
      if (!g->BlocksRaycasts()) return false;
      if (g->IgnoreParentGroups()) return true;
    }
  }
  return true;
}

}  // namespace engine
