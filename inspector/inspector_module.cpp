// The network inspector over the app: F12 on a desktop, --inspector at start, or five taps on the
// top panel's title where the settings allow it.
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"
#include "inspector/inspector_overlay.h"
#include "ui/menus.h"
#include "ui/scene_parts.h"

namespace lumora {
void BuildInspectorModule(SceneParts& parts) {
  // Above the whole shell, popups included.
  engine::Node& root = parts.ctx.scene.Root();
  auto& overlay = InspectorOverlay::Build(root, parts.theme);
  overlay.setClipboard = parts.ctx.events.setClipboard;
  overlay.harDir = parts.ctx.config.dataDir;

  overlay.BindKeys(parts.ctx.events);

  if (parts.ctx.config.inspectorTap && parts.shell.topPanel) {
    if (engine::Node* title = parts.shell.topPanel->GetNode().Find("Content/Title")) {
      if (auto* label = title->GetComponent<engine::Label>()) label->SetRaycastTarget(true);
      auto& taps = title->AddComponent<FiveTaps>();
      taps.action = overlay.Guard([&overlay] { overlay.Open(); });
      title->AddComponent<engine::Button>().onClick.Listen(taps.Guard([&taps] { taps.Tap(); }));
    }
  }
  if (parts.ctx.config.inspector) overlay.Open();
}

}  // namespace lumora
