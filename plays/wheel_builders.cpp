#include "plays/wheel_builders.h"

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

// A box of the given size whose top edge is `top` below the parent's top, centred across.
RectTransform TopCentred(float top, float width, float height) {
  RectTransform r;
  r.anchorMin = r.anchorMax = {0.5f, 0};
  r.pivot = {0.5f, 0};
  r.anchoredPosition = {0, top};
  r.sizeDelta = {width, height};
  return r;
}

RectTransform Corner(float right, float bottom, float width, float height) {
  RectTransform r;
  r.anchorMin = r.anchorMax = {1, 1};
  r.pivot = {1, 1};
  r.anchoredPosition = {-right, -bottom};
  r.sizeDelta = {width, height};
  return r;
}

constexpr float kBodyWidth = 680, kBodyHeight = 1060, kWheelSide = 600, kWheelTop = 130;

}  // namespace

WheelPopupParts BuildWheelOfFortunePopup(Node& popups, const ui::Theme& theme, engine::Sounds* sounds) {
  auto& node = popups.CreateChild("WheelOfFortunePopup");
  node.Rect() = RectTransform::Fill();
  node.AddComponent<engine::Image>(theme.scrim);
  auto& popup = node.AddComponent<PopupBase>(PopupBase::PopupType::WheelOfFortune);
  auto& wheel = node.AddComponent<WheelOfFortunePopup>();
  wheel.popup = &popup;

  auto& body = ui::AddPanel(node, "Body", ui::Centered(kBodyWidth, kBodyHeight), theme.surface, theme.cornerRadius);
  wheel.wheelTitle = &ui::AddLabel(body, "Title", "Колесо фортуны", theme.titleSize, theme.text, engine::HAlign::Center,
                                   engine::VAlign::Middle, TopCentred(24, kBodyWidth - 2 * theme.padding, 72));
  wheel.wheelTitle->SetBold(true);

  auto& disc = body.CreateChild("Wheel");
  disc.Rect() = TopCentred(kWheelTop, kWheelSide, kWheelSide);
  wheel.wheel = &disc.AddComponent<WheelRotor>();
  // The sectors' widgets hold their data; the rotor draws them turned with the wheel.
  auto& sectors = disc.CreateChild("Sectors");
  sectors.Rect() = RectTransform::Fill();
  sectors.SetOpacity(0);
  wheel.wheelItems.resize(wheel::kSectors);
  for (int i = 0; i < wheel::kSectors; ++i) {
    auto& sector = sectors.CreateChild("Sector" + std::to_string(i));
    sector.Rect() = RectTransform::Fill();
    WheelItem& item = wheel.wheelItems[static_cast<size_t>(i)];
    item.angle = wheel::SectorAngle(i);
    item.Title = &ui::AddLabel(sector, "Title", "", theme.bodySize, theme.text, engine::HAlign::Right,
                               engine::VAlign::Middle, ui::Centered(700, 100));
    auto& holder = sector.CreateChild("ImageHolder");
    holder.Rect() = ui::Centered(100, 100);
    holder.SetActive(false);
    auto& picture = holder.CreateChild("Image");
    picture.Rect() = RectTransform::Fill();
    picture.AddComponent<engine::Image>();
    item.Image = &picture.AddComponent<ImageLoader>();
    item.Image->keepOnDisable = true;
    item.ImageHolder = &holder;
  }
  wheel.wheel->items = &wheel.wheelItems;

  auto& pointer = body.CreateChild("Pointer");
  pointer.Rect() = TopCentred(kWheelTop - 44, 64, 96);
  wheel.picker = &pointer.AddComponent<WheelPointer>();
  wheel.pickerSound = &pointer.CreateChild("tick").AddComponent<SoundSource>(sounds, "tick");
  node.CreateChild("wheel").AddComponent<SoundSource>(sounds, "wheel");

  auto& spin = ui::AddButton(body, "SpinBtn", "Крутить!", theme);
  spin.GetNode().Rect() = TopCentred(kWheelTop + kWheelSide + 40, kBodyWidth - 2 * theme.padding, theme.buttonHeight);
  spin.onClick.Listen(wheel.Guard([&wheel] { wheel.OnSpinButtonClicked(); }));
  auto& close = ui::AddButton(body, "CloseBtn", "Закрыть", theme, false);
  close.GetNode().Rect() = TopCentred(kWheelTop + kWheelSide + 40 + theme.buttonHeight + theme.spacing,
                                      kBodyWidth - 2 * theme.padding, theme.buttonHeight);
  close.onClick.Listen(wheel.Guard([&wheel] { wheel.OnCloseClicked(); }));

  node.SetActive(false);
  return {&popup, &wheel};
}

MiniWheelControl& BuildMiniWheel(Node& parent, const ui::Theme& theme) {
  auto& node = parent.CreateChild("MiniWheel");
  node.Rect() = Corner(theme.padding, theme.padding, 150, 150);
  auto& control = node.AddComponent<MiniWheelControl>();

  auto& unlocked = node.CreateChild("WheelUnlocked");
  unlocked.Rect() = RectTransform::Fill();
  unlocked.AddComponent<WheelRotor>();
  auto& open = unlocked.AddComponent<engine::Button>();
  open.onClick.Listen(control.Guard([&control] { control.ShowWheel(); }));
  control.WheelUnlocked = &unlocked;

  auto& locked = node.CreateChild("WheelLocked");
  locked.Rect() = RectTransform::Fill();
  locked.AddComponent<WheelRotor>();
  auto& shade = ui::AddPanel(locked, "Shade", RectTransform::Fill(), {30, 30, 30, 150}, 75);
  shade.GetComponent<engine::Image>()->SetRaycastTarget(false);
  ui::AddLabel(locked, "Text", "Закрыто", theme.captionSize, theme.onPanel).SetBold(true);
  locked.AddComponent<engine::Button>().onClick.Listen(control.Guard([&control] { control.ShowComment(); }));
  locked.SetActive(false);
  control.WheelLocked = &locked;

  auto& aboutBtn = ui::AddPanel(node, "AboutBtn", Corner(-12, 112, 48, 48), theme.panel, 24);
  ui::AddLabel(aboutBtn, "Text", "?", theme.bodySize, theme.onPanel).SetBold(true);
  aboutBtn.AddComponent<engine::Button>().onClick.Listen(control.Guard([&control] { control.ShowComment(); }));

  auto& about = ui::AddPanel(node, "About", Corner(0, 160, 420, 150), theme.panel, theme.cornerRadius);
  auto& text = ui::AddLabel(about, "Text",
                            "Вам доступно вращение колеса фортуны. Нажмите на колесо и выиграйте монеты! "
                            "Закрытое колесо откроется позже.",
                            theme.captionSize, theme.onPanel, engine::HAlign::Left, engine::VAlign::Middle,
                            RectTransform::Fill(16, 12, 16, 12));
  text.SetWrap(true);
  about.SetActive(false);
  control.About = &about;

  node.SetActive(false);
  return control;
}

}  // namespace lumora
