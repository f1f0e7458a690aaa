#pragma once
#include <map>
#include <string>

#include "core/scene_links.h"
#include "ui/app_context.h"
#include "ui/builders.h"
#include "ui/page_base.h"
#include "ui/popup_base.h"
#include "ui/theme.h"

namespace engine {
class Node;
}

namespace lumora {

class InitConnectionRequest;
class UIController;

// What a subsystem's module is handed when it builds its screens: the shell, the scene's links
// and the scene-lifetime services node. Each module builds its own pages (Page) and popups and
// provides the links it serves; it reaches other subsystems only through `links`.
struct SceneParts {
  AppContext& ctx;
  const ui::Theme& theme;
  ui::ShellParts shell;
  UIController& hub;
  SceneLinks& links;
  InitConnectionRequest& init;
  engine::Node& services;  // non-visual components that live as long as the scene
  std::map<PageBase::ScreenType, PageWithSubPages*> pages;
  std::map<PopupBase::PopupType, PopupBase*> popups;  // the simple popups built by the scene

  // The page of this type: built as a titled page with a scrolling column on the first ask.
  PageWithSubPages& Page(PageBase::ScreenType type, const std::string& title);
  PageWithSubPages* FindPage(PageBase::ScreenType type) const;
};

// A popup of one type: a scrim, a card with a title, a text and a close button ("<Type>Popup",
// "Body/{Title,Text,CloseBtn}"), hidden until shown.
PopupBase& BuildSimplePopup(engine::Node& popups, PopupBase::PopupType type, const std::string& title,
                            const std::string& text, const ui::Theme& theme);

}  // namespace lumora
