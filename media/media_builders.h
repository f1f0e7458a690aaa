#pragma once
#include <string>

#include "engine/core/event.h"
#include "engine/core/node.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "ui/theme.h"

namespace lumora {

class ImageRollerController;
class MediaPopup;
struct MediaHub;

// A scroll view that also reports where a drag began and ended (the carousel's swipes).
class RollerScrollRect : public engine::ScrollRect {
 public:
  engine::Event<float> onDragBegan, onDragEnded;  // pointer x on the canvas
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;
};

// A video's seek bar that says when the finger takes it and lets it go, so the playing video
// stops moving it meanwhile.
class SeekBar : public engine::Slider {
 public:
  engine::Event<> onDragBegan, onDragEnded;
  void OnBeginDrag(engine::PointerEventData&) override { onDragBegan(); }
  void OnEndDrag(engine::PointerEventData&) override { onDragEnded(); }
};

// The spinner, the two video views and the default picture, in the theme's look. The default
// picture is made once and kept
// for the process.
void InstallMediaTemplates(MediaHub& hub, const ui::Theme& theme);

// A carousel named `name` filling rect: "Scroll/Row" holds the items, "Dots" the dots.
ImageRollerController& BuildImageRoller(engine::Node& parent, const std::string& name,
                                        const engine::RectTransform& rect, float itemWidth,
                                        const ui::Theme& theme);

// The full-screen media popup "MediaPopup", opaque: "Roller" over the whole screen, and over it a
// row of "Timer/Text", "Spacer" and "CloseBtn" along the top, "AdBtn" near the bottom; hidden.
MediaPopup& BuildMediaPopup(engine::Node& popups, const ui::Theme& theme);

}  // namespace lumora
