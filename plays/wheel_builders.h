#pragma once
#include "ui/theme.h"

namespace engine {
class Node;
class Sounds;
}  // namespace engine

namespace lumora {

class MiniWheelControl;
class PopupBase;
class WheelOfFortunePopup;

struct WheelPopupParts {
  PopupBase* popup = nullptr;
  WheelOfFortunePopup* wheel = nullptr;
};

// "WheelOfFortunePopup/Body/{Title,Wheel/{Sectors/Sector<i>/{Title,ImageHolder/Image},Pointer/tick},
// SpinBtn,CloseBtn}", the card sized by its content, and the sound "WheelOfFortunePopup/wheel"; hidden until
// shown. The buttons are wired to the wheel; showing the popup is not (the scene decides when the wheel
// loads).
WheelPopupParts BuildWheelOfFortunePopup(engine::Node& popups, const ui::Theme& theme,
                                         engine::Sounds* sounds);

// "MiniWheel/{About/Text,AboutBtn,WheelUnlocked,WheelLocked}", a row at the bottom right of parent;
// the unlocked look opens the wheel, the locked look and AboutBtn toggle the explanation.
MiniWheelControl& BuildMiniWheel(engine::Node& parent, const ui::Theme& theme);

}  // namespace lumora
