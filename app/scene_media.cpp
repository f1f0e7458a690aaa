// Pictures and videos: the templates and references the loaders take from the hub.
#include "app/scene_parts.h"
#include "media/media_builders.h"
#include "media/media_hub.h"
#include "media/media_popup.h"
#include "ui/ui_controller.h"

namespace lumora {

void BuildMediaScene(SceneParts& parts) {
  MediaHub& hub = MediaHub::Get();
  hub.renderer = &parts.ctx.renderer;
  hub.http = &parts.ctx.http;
  InstallMediaTemplates(hub, parts.theme);
  if (parts.shell.popups) {
    MediaPopup& popup = BuildMediaPopup(*parts.shell.popups, parts.theme);
    parts.hub.popups.push_back(&popup);
  }
}

}  // namespace lumora
