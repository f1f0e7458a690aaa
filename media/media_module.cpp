// Pictures and videos: the templates and references the loaders take from the hub.
#include "core/banner_controller.h"
#include "core/scene_links.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "media/image_loader.h"
#include "media/media_builders.h"
#include "media/media_hub.h"
#include "media/media_popup.h"
#include "services/lang_text_ui.h"
#include "ui/scene_parts.h"
#include "ui/small_widgets.h"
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

  // A pushed banner's button opens the play or the home page of this scene.
  SceneLinks& links = parts.links;
  BannerController& banners = BannerController::Instance();
  links.Keep(banners.OnOpenPlay.Connect([&links](const std::string& playId) { links.openPlay(playId); }));
  links.Keep(banners.OnOpenHome.Connect(parts.hub.Guard([hub = &parts.hub] { hub->ShowMainPage(false); })));

  // The shell's own effects: every button's tap and the coins of reward notices. Screens that
  // bring more effects (the wheel) add their sources and collect them again.
  auto& sounds = parts.services.CreateChild("Sounds");
  for (const char* name : {"tap", "coins"})
    sounds.CreateChild(name).AddComponent<SoundSource>(parts.ctx.sounds, name);
  if (!parts.ctx.scene.Root().GetComponentInChildren<SoundsController>(true))
    sounds.AddComponent<SoundsController>();

  // Once every module has built its screens, their fixed texts follow the stored language.
  parts.services.AddComponent<LangTextBinder>();
}

}  // namespace lumora
