// Pictures and videos: the templates and references the loaders take from the hub.
#include "engine/core/node.h"
#include "media/image_loader.h"
#include "media/media_builders.h"
#include "media/media_hub.h"
#include "media/media_popup.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {

void BuildMediaModule(SceneParts& parts) {
  MediaHub& hub = MediaHub::Get();
  hub.renderer = &parts.ctx.renderer;
  hub.http = &parts.ctx.http;
  InstallMediaTemplates(hub, parts.theme);
  if (parts.shell.popups) {
    MediaPopup& popup = BuildMediaPopup(*parts.shell.popups, parts.theme);
    parts.hub.popups.push_back(&popup);
  }
  parts.links.Keep(parts.links.loadPicture.Provide([](engine::Node& node, const std::string& url) {
    auto* loader = node.GetComponent<ImageLoader>();
    if (!loader) loader = &node.AddComponent<ImageLoader>();
    loader->LoadImage(url);
  }));
}

}  // namespace lumora
