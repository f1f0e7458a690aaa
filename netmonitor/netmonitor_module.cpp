// The network inspector over the app: F12 on a desktop, --inspector at start, or five taps on the
// top panel's title where the settings allow it.
#include <utility>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"
#include "netmonitor/network_overlay.h"
#include "ui/menus.h"
#include "ui/scene_parts.h"

namespace lumora {
void BuildNetmonitorModule(SceneParts& parts) {
  // Above the whole shell, popups included.
  engine::Node& root = parts.ctx.scene.Root();
  auto& overlay = InspectorOverlay::Build(root, parts.theme);
  overlay.setClipboard = parts.ctx.events.setClipboard;
  overlay.harDir = parts.ctx.config.dataDir;

  overlay.BindKeys(parts.ctx.events);
  parts.links.Keep(parts.links.tryCloseOverlay.Provide([&overlay] {
    if (!overlay.IsOpen()) return false;
    overlay.Close();
    return true;
  }));

  if (parts.ctx.config.inspectorTap && parts.shell.topPanel) {
    if (engine::Node* title = parts.shell.topPanel->GetNode().Find("Content/Title")) {
      // Only the word itself: the title spans the panel, over the menu and back buttons.
      auto& area = title->CreateChild("Taps");
      area.Rect() = ui::Centered(300, 64);
      area.AddComponent<engine::Image>().SetFillHidden(true);
      auto& taps = area.AddComponent<FiveTaps>();
      taps.action = overlay.Guard([&overlay] { overlay.Open(); });
      area.AddComponent<engine::Button>().onClick.Listen(taps.Guard([&taps] { taps.Tap(); }));
    }
  }
  // Open at the first start only: a sign-out rebuilds the scene and the user had closed it.
  static bool openedAtStart = false;
  if (parts.ctx.config.inspector && !std::exchange(openedAtStart, true)) overlay.Open();
}

}  // namespace lumora
