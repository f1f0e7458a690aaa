/*
 * Sets up the scene that the messaging tests share, on top of the request fixture and its fake
 * transport. SetUp builds the services and popups and signs the viewer in; a derived fixture calls
 * it first and then adds its own page. The helpers read back the popup on screen and the requests
 * sent. Popup and sign-in state is static, so it outlives the scene.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/scene_links.h"
#include "core/server.h"
#include "engine/core/node.h"
#include "tests/core/request_fixture.h"
#include "ui/builders.h"
#include "ui/info_popup.h"
#include "ui/menus.h"
#include "ui/theme.h"
#include "ui/ui_controller.h"

namespace lumora::test {

// Messaging screens in a scene with the real info popup and sub-menu, scene links, a signed-in
// viewer "7" and a fake transport.
class MessagingFixture : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    auto& root = scene->Root();
    links = &root.CreateChild("Services").AddComponent<SceneLinks>();
    hub = &root.CreateChild("UI").AddComponent<UIController>();
    info = &ui::BuildInfoPopup(root, theme);
    subMenu = &ui::BuildSubMenu(root, theme);
    Server::SetUserId("7");
    Server::SetIsUserLogined(true);
    Server::SetIsUserHasFullyRegidtred(true);
    Frame();
  }
  void TearDown() override {
    // The open flag and the queue are static, so a popup left open here would block or precede
    // those of the next test.
    InfoPopup::isOpened = false;
    InfoPopup::PopupsOrder.clear();
    RequestFixture::TearDown();
  }

  std::string Title() const { return InfoPopup::isOpened ? InfoPopup::CurPopupData.title : ""; }
  std::string Text() const { return InfoPopup::isOpened ? InfoPopup::CurPopupData.infoText : ""; }
  void CloseInfo() {
    if (InfoPopup::isOpened) info->PressMainBtn();
    Frame();
  }
  std::string Value(size_t i, const std::string& key) const {
    for (auto& [k, v] : DataOf(i))
      if (k == key) return v;
    // Tells a missing key from one sent with an empty value.
    return "<none>";
  }
  bool Sent(size_t i, OpCode op) const { return Wire(i) == OpCodeIndex(op); }

  ui::Theme theme;
  SceneLinks* links = nullptr;
  UIController* hub = nullptr;
  InfoPopup* info = nullptr;
  SubMenuController* subMenu = nullptr;
};

}  // namespace lumora::test
