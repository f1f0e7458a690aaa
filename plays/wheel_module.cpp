// The wheel of fortune: the wheel popup and the mini wheel on the home page.
#include <SDL.h>

#include <cstring>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/render/fonts.h"
#include "plays/mini_wheel_control.h"
#include "plays/wheel_builders.h"
#include "plays/wheel_of_fortune_popup.h"
#include "plays/wheel_rotor.h"
#include "ui/scene_parts.h"
#include "ui/small_widgets.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using PopupType = PopupBase::PopupType;

// Text as straight RGBA pixels, for the titles the wheel draws turned.
engine::DecodedImage RasterizeText(engine::FontLibrary& fonts, std::string_view text, float pixelSize,
                                   bool bold) {
  engine::DecodedImage out;
  if (text.empty() || !fonts.HasFonts()) return out;
  const int face = fonts.FaceFor(U'Я', bold);
  SDL_Surface* run = fonts.RenderRun(text, face < 0 ? 0 : face, pixelSize, bold);
  if (!run) return out;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(run, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(run);
  if (!rgba) return out;
  out.width = rgba->w;
  out.height = rgba->h;
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  if (SDL_LockSurface(rgba) == 0) {
    for (int y = 0; y < out.height; ++y)
      std::memcpy(&out.rgba[static_cast<size_t>(y) * out.width * 4],
                  static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                  static_cast<size_t>(out.width) * 4);
    SDL_UnlockSurface(rgba);
  } else {
    out = {};
  }
  SDL_FreeSurface(rgba);
  return out;
}

}  // namespace

void BuildWheelScene(SceneParts& parts) {
  // The real wheel replaces the scene's placeholder popup of this type. It is only retyped and
  // hidden: the hub collects popups after this, and a node destroyed at the frame's end would
  // leave it a dangling entry.
  if (auto simple = parts.popups.find(PopupType::WheelOfFortune);
      simple != parts.popups.end() && simple->second) {
    simple->second->popupType = PopupType::None;
    simple->second->GetNode().SetName("WheelOfFortunePlaceholder");  // paths find the real one
    simple->second->GetNode().SetActive(false);
    parts.popups.erase(simple);
  }
  if (auto* fonts = parts.ctx.fonts) {
    WheelRotor::textRasterizer = [fonts](std::string_view text, float pixelSize, bool bold) {
      return RasterizeText(*fonts, text, pixelSize, bold);
    };
  }

  if (!parts.shell.popups) return;
  WheelPopupParts built = BuildWheelOfFortunePopup(*parts.shell.popups, parts.theme, parts.ctx.sounds);
  WheelOfFortunePopup& wheel = *built.wheel;
  built.popup->OnShow.Listen(wheel.Guard([&wheel] { wheel.RequestInfo(); }));
  parts.hub.popups.push_back(built.popup);

  // The shell's popups ask for sounds by name; the controller collects them once they all exist.
  if (auto* sounds = parts.ctx.scene.Root().GetComponentInChildren<SoundsController>(true))
    sounds->Collect();
  else
    parts.services.AddComponent<SoundsController>();

  PageWithSubPages* home = parts.FindPage(PageBase::ScreenType::MeinMenu);
  if (!home) {
    engine::Log("[LOG][WHEEL] no home page: the mini wheel is not placed");
    return;
  }
  MiniWheelControl& mini = BuildMiniWheel(home->GetNode(), parts.theme);
  // The notifications poll stores the back end's grant; this shows what is stored.
  parts.links.Keep(parts.links.checkWheel.Provide(mini.Guard([&mini] { mini.CheckWheel(); })));
  mini.CheckWheel();
}

}  // namespace lumora
