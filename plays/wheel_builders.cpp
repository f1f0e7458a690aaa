/*
 * Builds two node trees: the popup with the full wheel and its buttons, and the small wheel that
 * floats in a page's title band. Each builder creates the nodes, stores pointers to the ones its
 * control will need, and sends button clicks to that control through its Guard. Both trees come
 * back inactive, so whoever receives them has to activate them before anything shows. The order in
 * which children are added to a column or row is their order on the screen.
 */
#include "plays/wheel_builders.h"

#include <algorithm>
#include <string>

#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "plays/mini_wheel_control.h"
#include "plays/wheel_art.h"
#include "plays/wheel_of_fortune_popup.h"
#include "plays/wheel_rotor.h"
#include "ui/builders.h"
#include "ui/popup_base.h"
#include "ui/small_widgets.h"

namespace lumora {
namespace {

using engine::Node;
using engine::RectTransform;

// The pointer is 96 high and stands 44 above the rim, so its lower 52 reach over the disc.
constexpr float kBodyWidth = 680, kWheelSide = 600;
constexpr float kPointerWidth = 64, kPointerHeight = 96, kPointerOverRim = 44;
constexpr float kMiniSide = 64, kAboutBtnSide = 44, kAboutWidth = 420;

// A fixed square (or box) that a layout group neither squeezes nor stretches.
void FixedSize(Node& node, float width, float height) {
  // The minimum equal to the wanted size is what stops a crowded group from squeezing the node.
  auto& e = ui::SetLayoutSize(node, width, height);
  e.SetMinWidth(width);
  e.SetMinHeight(height);
}

}  // namespace

WheelPopupParts BuildWheelOfFortunePopup(Node& popups, const ui::Theme& theme, engine::Sounds* sounds) {
  auto& node = popups.CreateChild("WheelOfFortunePopup");
  node.Rect() = RectTransform::Fill();
  node.AddComponent<engine::Image>(theme.scrim);
  // The popup and the wheel's control sit on the same node; this link gives the control its popup.
  auto& popup = node.AddComponent<PopupBase>(PopupBase::PopupType::WheelOfFortune);
  auto& wheel = node.AddComponent<WheelOfFortunePopup>();
  wheel.popup = &popup;

  // The card is a column that fits its content: the title (of any length), the wheel, the buttons.
  auto& body = ui::AddPanel(node, "Body", ui::Centered(kBodyWidth, 0), theme.surface, theme.cornerRadius);
  body.GetComponent<engine::Image>()->SetBorder(theme.cardBorder, 2);  // the look of every popup card
  auto& column = body.AddComponent<engine::VerticalLayoutGroup>();
  column.SetPadding({theme.padding, theme.padding, theme.padding, theme.padding});
  column.SetSpacing(theme.spacing);
  column.SetChildAlignment(engine::ChildAlignment::UpperCenter);
  // With both expansions off, spare room is not shared out among the children, so the disc stays
  // square.
  column.SetChildForceExpandWidth(false);
  column.SetChildForceExpandHeight(false);
  // The card is created with height 0 and takes its real height from its children here.
  body.AddComponent<engine::ContentSizeFitter>().SetVerticalFit(
      engine::ContentSizeFitter::FitMode::PreferredSize);
  // The width left between the paddings. With a padding of 40 it is 680 - 80 = 600, just enough
  // for the wheel; a larger padding would leave less than the wheel's side.
  const float inner = kBodyWidth - 2 * theme.padding;
  wheel.wheelTitle =
      &ui::AddText(body, "Title", "Колесо фортуны", ui::TitleStyle(theme).Align(engine::HAlign::Center));
  ui::SetLayoutSize(wheel.wheelTitle->GetNode(), inner, -1);

  // Room above the disc for the pointer's head, which stands over the rim.
  FixedSize(body.CreateChild("PointerRoom"), inner, std::max(0.0f, kPointerOverRim - theme.spacing));
  // The column puts its own spacing between the spacer above and the disc, so the spacer is
  // shorter by that much: with a spacing of 16 it is 28 high, and 28 + 16 makes the 44 the pointer
  // needs.
  auto& disc = body.CreateChild("Wheel");
  FixedSize(disc, kWheelSide, kWheelSide);
  wheel.wheel = &disc.AddComponent<WheelRotor>();
  // The sectors' widgets hold their data; the rotor draws them turned with the wheel.
  auto& sectors = disc.CreateChild("Sectors");
  sectors.Rect() = RectTransform::Fill();
  // Hidden by opacity and not by deactivation: the sector nodes stay active while their own
  // drawing does not show beside the rotor's.
  sectors.SetOpacity(0);
  // Sized before the loop, which fills the items in place. Index i has to stay in step with the
  // painted sector i, because the landing angle is worked out from it.
  wheel.wheelItems.resize(wheel::kSectors);
  for (int i = 0; i < wheel::kSectors; ++i) {
    auto& sector = sectors.CreateChild("Sector" + std::to_string(i));
    sector.Rect() = RectTransform::Fill();
    WheelItem& item = wheel.wheelItems[static_cast<size_t>(i)];
    // Sector 3 gets 15 + 90 = 105 degrees, the middle of its slice.
    item.angle = wheel::SectorAngle(i);
    item.Title = &ui::AddLabel(sector, "Title", "",
                               ui::TextStyle{.size = theme.bodySize,
                                             .color = theme.text,
                                             .h = engine::HAlign::Right,
                                             .v = engine::VAlign::Middle},
                               ui::Centered(700, 100));
    auto& holder = sector.CreateChild("ImageHolder");
    holder.Rect() = ui::Centered(100, 100);
    // The holder starts inactive and the item keeps a pointer to it, so a sector shows no picture
    // box until the holder is switched on.
    holder.SetActive(false);
    auto& picture = holder.CreateChild("Image");
    picture.Rect() = RectTransform::Fill();
    picture.AddComponent<engine::Image>();
    item.Image = &picture.AddComponent<ImageLoader>();
    item.Image->keepOnDisable = true;
    item.ImageHolder = &holder;
  }
  // The rotor gets the vector's address, not a copy, so it works on the same items as the popup.
  // The vector has to stay in the control for as long as the rotor uses it.
  wheel.wheel->items = &wheel.wheelItems;

  // Part of the disc's art: pinned to its top, where the landing sector is read.
  auto& pointer = disc.CreateChild("Pointer");
  // Anchor and pivot are both at the top middle, so the negative y below lifts the pointer's top
  // edge 44 above the disc whatever the disc's size.
  pointer.Rect().anchorMin = pointer.Rect().anchorMax = {0.5f, 0};
  pointer.Rect().pivot = {0.5f, 0};
  pointer.Rect().anchoredPosition = {0, -kPointerOverRim};
  pointer.Rect().sizeDelta = {kPointerWidth, kPointerHeight};
  wheel.picker = &pointer.AddComponent<WheelPointer>();
  wheel.pickerSound = &pointer.CreateChild("tick").AddComponent<SoundSource>(sounds, "tick");
  node.CreateChild("wheel").AddComponent<SoundSource>(sounds, "wheel");

  auto& spin = ui::AddButton(body, "SpinBtn", "Крутить!", theme);
  ui::SetLayoutSize(spin.GetNode(), inner, theme.buttonHeight);
  // Capturing by reference holds after this function returns, because wheel refers to the
  // component on the node and not to a local object.
  spin.onClick.Listen(wheel.Guard([&wheel] { wheel.OnSpinButtonClicked(); }));
  auto& close = ui::AddButton(body, "CloseBtn", "Закрыть", theme, false);
  ui::SetLayoutSize(close.GetNode(), inner, theme.buttonHeight);
  close.onClick.Listen(wheel.Guard([&wheel] { wheel.OnCloseClicked(); }));

  // Switched off last, when the tree is complete and its click handlers are in place.
  node.SetActive(false);
  return {&popup, &wheel};
}

MiniWheelControl& BuildMiniWheel(Node& parent, const ui::Theme& theme) {
  // A row at the right end of the page's title band, over no card, that grows to the left: the
  // explanation (when open, hanging below the band), the "?" button and the wheel in its locked
  // or unlocked look.
  auto& node = ui::AddRow(parent, "MiniWheel", theme, theme.spacing / 2);
  auto& row = *node.GetComponent<engine::HorizontalLayoutGroup>();
  // Children line up at the top, so the button and the wheel keep their place when the taller
  // explanation opens beside them.
  row.SetChildAlignment(engine::ChildAlignment::UpperRight);
  row.SetChildForceExpandHeight(false);
  auto& fit = node.AddComponent<engine::ContentSizeFitter>();
  fit.SetHorizontalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
  fit.SetVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
  // Anchored and pivoted at the top right corner: the right edge stays put and added width goes to
  // the left.
  node.Rect().anchorMin = node.Rect().anchorMax = node.Rect().pivot = {1, 0};
  const float band = theme.titleSize * 2;  // the titled page's band
  // Centres the wheel in the band: a title size of 48 makes a band of 96, and (96 - 64) / 2 puts
  // the row 16 below the top.
  node.Rect().anchoredPosition = {-theme.padding, (band - kMiniSide) / 2};
  node.AddComponent<engine::LayoutElement>().SetIgnoreLayout(true);  // it floats over the page
  auto& control = node.AddComponent<MiniWheelControl>();

  auto& about = ui::AddColumn(node, "About", theme, 0, {16, 16, 12, 12});
  about.AddComponent<engine::Image>(theme.panel).SetCornerRadius(theme.cornerRadius);
  // The minimum width keeps the row from narrowing the text; only the width is fixed, as the
  // height depends on how the text wraps.
  ui::SetLayoutSize(about, kAboutWidth, -1).SetMinWidth(kAboutWidth);
  ui::AddText(about, "Text",
              "Вам доступно вращение колеса фортуны. Нажмите на колесо и выиграйте монеты! "
              "Закрытое колесо откроется позже.",
              ui::CaptionStyle(theme).Color(theme.onPanel));
  // Closed at first, so the row begins as just the button and the wheel.
  about.SetActive(false);
  control.About = &about;

  // A corner radius of half the side makes the square a circle.
  auto& aboutBtn = ui::AddPanel(node, "AboutBtn", ui::Centered(kAboutBtnSide, kAboutBtnSide), theme.panel,
                                kAboutBtnSide / 2);
  FixedSize(aboutBtn, kAboutBtnSide, kAboutBtnSide);
  ui::AddLabel(aboutBtn, "Text", "?",
               ui::TextStyle{.size = theme.bodySize,
                             .color = theme.onPanel,
                             .h = engine::HAlign::Center,
                             .v = engine::VAlign::Middle})
      .SetBold(true);
  // The "?" button and the locked wheel both lead to ShowComment; only the unlocked wheel leads to
  // ShowWheel.
  aboutBtn.AddComponent<engine::Button>().onClick.Listen(
      control.Guard([&control] { control.ShowComment(); }));

  auto& unlocked = node.CreateChild("WheelUnlocked");
  FixedSize(unlocked, kMiniSide, kMiniSide);
  // Neither small rotor is given items, unlike the one in the popup.
  unlocked.AddComponent<WheelRotor>();
  auto& open = unlocked.AddComponent<engine::Button>();
  open.onClick.Listen(control.Guard([&control] { control.ShowWheel(); }));
  control.WheelUnlocked = &unlocked;

  auto& locked = node.CreateChild("WheelLocked");
  FixedSize(locked, kMiniSide, kMiniSide);
  locked.AddComponent<WheelRotor>();
  auto& shade = ui::AddPanel(locked, "Shade", RectTransform::Fill(), {30, 30, 30, 150}, kMiniSide / 2);
  // The shade covers the whole locked wheel, so it must not catch the taps meant for the button on
  // the node beneath it.
  shade.GetComponent<engine::Image>()->SetRaycastTarget(false);
  ui::AddLabel(locked, "Text", "Закрыто",
               ui::TextStyle{.size = theme.captionSize - 8,
                             .color = theme.onPanel,
                             .h = engine::HAlign::Center,
                             .v = engine::VAlign::Middle})
      .SetBold(true);
  locked.AddComponent<engine::Button>().onClick.Listen(control.Guard([&control] { control.ShowComment(); }));
  // The two looks are separate children of the same row. Only one should be active at a time, or
  // two wheels would stand side by side; the unlocked one is the starting state.
  locked.SetActive(false);
  control.WheelLocked = &locked;

  node.SetActive(false);
  return control;
}

}  // namespace lumora
