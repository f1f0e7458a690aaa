#pragma once
#include <fmt/format.h>

#include <string>
#include <vector>

#include "core/app_data.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "engine/ui/selectable.h"
#include "media/image_loader.h"
#include "plays/mini_wheel_control.h"
#include "plays/wheel_art.h"
#include "plays/wheel_builders.h"
#include "plays/wheel_of_fortune_popup.h"
#include "tests/core/request_fixture.h"
#include "ui/menus.h"
#include "ui/popup_base.h"
#include "ui/small_widgets.h"
#include "ui/ui_controller.h"

namespace lumora::test {

// A prize list as get_wheel sends it: ids "p0", "p1"...; every `imageEvery`-th entry has a picture.
inline Json Prizes(int count, int imageEvery = 0) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) {
    const bool picture = imageEvery > 0 && i % imageEvery == 0;
    list.push_back(Json{{"id", fmt::format("p{}", i)},
                        {"title", fmt::format("Приз {}", i)},
                        {"image", picture ? fmt::format("http://media/prize{}.png", i) : ""}});
  }
  return list;
}

// The real wheel popup and mini wheel under a hub, over a fake transport, stepped by a manual clock.
class WheelFixture : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    auto& ui = scene->Root().CreateChild("UI");
    auto& pages = ui.CreateChild("Pages");
    auto& popups = ui.CreateChild("Popups");
    WheelPopupParts parts = BuildWheelOfFortunePopup(popups, theme, nullptr);
    popup = parts.popup;
    wheel = parts.wheel;
    // As the scene wires it: showing the popup loads the wheel.
    popup->OnShow.Listen(wheel->Guard([this] { wheel->RequestInfo(); }));
    mini = &BuildMiniWheel(pages, theme);
    top = &ui.CreateChild("TopPanel").AddComponent<TopPanelController>();
    hub = &ui.AddComponent<UIController>();
    hub->TopPanel = top;
    hub->popups = {popup};
    WheelOfFortunePopup::MediumHaptic = [this] { haptics.push_back(clock.Now()); };
    Frame();
  }
  void TearDown() override {
    WheelOfFortunePopup::MediumHaptic = nullptr;
    RequestFixture::TearDown();
  }

  // Grants wheel 7, opens the popup and answers get_wheel with `prizes`.
  void OpenWith(const Json& prizes, const std::string& title = "Колесо фортуны") {
    AppData::SetWheelId("7");
    hub->TryShowWheelOfFortune(false);
    Frame();
    ASSERT_TRUE(popup->IsShown());
    const size_t i = Only();
    ASSERT_EQ(Wire(i), OpCodeIndex(OpCode::get_wheel));
    Ok(i, Json{{"title", title}, {"prizes", prizes}}.dump());
  }
  // Presses the spin button and answers the spin with `reply`; returns the transfer's index.
  size_t SpinWith(const Json& reply) {
    Press("Body/SpinBtn");
    const size_t i = Only();
    EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::spin_wheel));
    Ok(i, reply.dump());
    return i;
  }
  void Press(const std::string& path) {
    auto* node = popup->GetNode().Find(path);
    ASSERT_NE(node, nullptr) << path;
    node->GetComponent<engine::Button>()->Press();
    Frame();
  }
  std::vector<std::string> SectorIds() const {
    std::vector<std::string> ids;
    for (const auto& item : wheel->wheelItems) ids.push_back(item.Id);
    return ids;
  }
  bool ShellShowed(const std::string& title) const {
    for (const auto& p : shell.popups)
      if (p.title == title) return true;
    return false;
  }

  ui::Theme theme;
  PopupBase* popup = nullptr;
  WheelOfFortunePopup* wheel = nullptr;
  MiniWheelControl* mini = nullptr;
  TopPanelController* top = nullptr;
  UIController* hub = nullptr;
  std::vector<double> haptics;
};

}  // namespace lumora::test
