/*
 * Finds the scene's shared play holders from a node by looking for PlaysData among the direct
 * children of the scene root; deeper nodes are not searched.
 */
#include "plays/plays_data.h"

#include "engine/core/node.h"
#include "engine/core/scene.h"

namespace lumora {

PlaysData* PlaysData::Of(const engine::Node& node) {
  engine::Scene* scene = node.GetScene();
  if (!scene) return nullptr;
  for (const auto& child : scene->Root().Children())
    if (auto* data = child->GetComponent<PlaysData>()) return data;
  return nullptr;
}

// The pointer leads into the component, so it must not outlive it.
PlaysHolder* AllPlaysHolder(const engine::Component& from) {
  auto* data = PlaysData::Of(from.GetNode());
  return data ? &data->allPlays : nullptr;
}

PlaysHolder* MyPlaysHolder(const engine::Component& from) {
  auto* data = PlaysData::Of(from.GetNode());
  return data ? &data->myPlays : nullptr;
}

}  // namespace lumora
