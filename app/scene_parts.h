#pragma once
#include <map>
#include <string>

#include "app/scene.h"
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

// What the scene has built when the subsystems add their screens. Each subsystem fills its own
// pages and popups in its own scene_<subsystem>.cpp.
struct SceneParts {
  AppContext& ctx;
  const ui::Theme& theme;
  ui::ShellParts shell;
  UIController& hub;
  std::map<PageBase::ScreenType, PageWithSubPages*> pages;
  std::map<PopupBase::PopupType, PopupBase*> popups;  // the simple popups built by the scene
  InitConnectionRequest& init;
  engine::Node& services;  // non-visual components that live as long as the scene
};

// A box of the given height whose top edge is `top` below its parent's top, inset at both sides.
engine::RectTransform TopBox(float top, float height, float inset);

// A popup of one type: a scrim, a card with a title, a text and a close button ("<Type>Popup",
// "Body/{Title,Text,CloseBtn}"), hidden until shown.
PopupBase& BuildSimplePopup(engine::Node& popups, PopupBase::PopupType type, const std::string& title,
                            const std::string& text, const ui::Theme& theme);

// Called in this order, after the shell, pages and simple popups exist and before the hub
// collects them. Media comes first: the others use its picture and video templates.
void BuildMediaScene(SceneParts& parts);     // scene_media.cpp
void BuildAccountScene(SceneParts& parts);   // scene_account.cpp: sign-in pages, age popup
void BuildHomeScene(SceneParts& parts);      // scene_home.cpp: home page, my plays, partners
void BuildCoinsScene(SceneParts& parts);     // scene_coins.cpp: earning coins by adverts
void BuildCommentsScene(SceneParts& parts);  // scene_comments.cpp: comments
void BuildPlayScene(SceneParts& parts);      // scene_play.cpp: the play page and registration
void BuildWinnersScene(SceneParts& parts);   // scene_winners.cpp: winners, rewards, delivery
void BuildWheelScene(SceneParts& parts);     // scene_wheel.cpp: the wheel of fortune

}  // namespace lumora
