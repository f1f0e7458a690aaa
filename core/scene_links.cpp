/*
 * Finds a scene's SceneLinks among the direct children of its root, and logs calls to links
 * without a provider. Callers must expect null when the node has no scene.
 */
#include "core/scene_links.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"

namespace lumora {

void LinkBase::LogMissing() const { engine::Logf("[LOG][LINKS] nothing serves \"{}\" yet", name_); }

SceneLinks* SceneLinks::Of(const engine::Node& node) {
  engine::Scene* scene = node.GetScene();
  if (!scene) return nullptr;
  for (const auto& child : scene->Root().Children())
    if (auto* links = child->GetComponent<SceneLinks>()) return links;
  return nullptr;
}

SceneLinks* SceneLinks::Of(const engine::Component& c) { return Of(c.GetNode()); }

}  // namespace lumora
