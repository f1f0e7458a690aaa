#pragma once
#include "engine/core/math.h"

namespace lumora::ui {

// Colours, type sizes and spacing of the shell, in one place (canvas px on the 720x1280 canvas).
struct Theme {
  // Colours.
  engine::Color background{245, 245, 247, 255};
  engine::Color surface{255, 255, 255, 255};
  engine::Color primary{111, 60, 200, 255};     // buttons, selection
  engine::Color onPrimary{255, 255, 255, 255};  // text on primary
  engine::Color secondary{230, 226, 240, 255};
  engine::Color onSecondary{60, 40, 110, 255};
  engine::Color text{50, 50, 50, 255};          // darkColor of the pickers
  engine::Color textMuted{128, 128, 128, 255};  // grayColor of the pickers
  engine::Color scrim{0, 0, 0, 150};            // behind popups and menus
  engine::Color panel{40, 24, 80, 255};         // top panel, side menu
  engine::Color onPanel{255, 255, 255, 255};
  engine::Color live{220, 40, 60, 255};
  engine::Color danger{200, 40, 56, 255};  // destructive actions (sign-out, delete)
  engine::Color onDanger{255, 255, 255, 255};
  engine::Color dangerOnPanel{255, 138, 150, 255};  // the destructive colour legible on the panel
  engine::Color divider{0, 0, 0, 28};
  engine::Color cardBorder{0, 0, 0, 20};
  engine::Color onPanelMuted{200, 190, 230, 255};  // secondary text on the panel colour
  engine::Color panelRow{255, 255, 255, 20};       // the side menu's pressed and hover tint

  // Type sizes.
  float titleSize = 36;
  float brandSize = 72;  // the app's name on the start screen
  float bodySize = 28;
  float captionSize = 22;
  float buttonTextSize = 28;

  // Spacing and sizes.
  float padding = 24;
  float spacing = 16;
  float cornerRadius = 18;
  float buttonHeight = 88;
  float topPanelHeight = 110;
  float bottomMenuHeight = 110;
  float sideMenuWidth = 520;
  float popupWidth = 640;
  float popupMaxHeight = 1232;  // the canvas less a padding above and below
  float subMenuButtonHeight = 96;
  float pickerItemHeight = 90;
  float pickerViewHeight = 450;  // five lines
  float multiItemHeight = 80;
  // Icons (glyphs of the icon font) beside captions.
  float iconSize = 40;
  float menuRowHeight = 64;
  float avatarSize = 88;
  // The loading indicator: pulsing dots on a small card in the middle of a scrim.
  float loaderDot = 20;
  float loaderGap = 14;
  engine::Color loaderScrim{0, 0, 0, 90};
};

inline const Theme& DefaultTheme() {
  static const Theme theme;
  return theme;
}

}  // namespace lumora::ui
