// The app's real scene, built by the same function main uses: every link between subsystems
// has a provider unless it is declared as waiting for a later subsystem, every button acts,
// and a rebuilt scene leaves nothing of the old one reachable.
#include "app/scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/scene_links.h"
#include "core/storage.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/credentials.h"
#include "engine/platform/http.h"
#include "engine/platform/preferences.h"
#include "engine/ui/widgets.h"
#include "netmonitor/network_overlay.h"
#include "tests/app/app_scene_fixture.h"
#include "tests/core/fake_http.h"
#include "tests/support/headless_display.h"
#include "ui/info_popup.h"
#include "ui/page_base.h"
#include "ui/pickers.h"
#include "ui/popup_base.h"
#include "ui/shell_widgets.h"
#include "ui/ui_controller.h"

namespace lumora::test {
namespace {

using AppSceneTest = AppSceneFixture;

TEST_F(AppSceneTest, EveryLinkIsServedOrDeclaredAsWaiting) {
  std::set<std::string> names;
  std::vector<std::string> dead, servedButListed, waitingWithoutPlaceholder;
  std::map<std::string, const PendingLink*> pending;
  for (const auto& p : PendingLinks()) pending[p.link] = &p;
  for (const LinkBase* link : Links().All()) {
    names.insert(link->Name());
    auto it = pending.find(link->Name());
    if (it == pending.end()) {
      if (!link->Provided()) dead.push_back(link->Name());
    } else if (link->Provided() != (it->second->placeholderPage != nullptr)) {
      (link->Provided() ? servedButListed : waitingWithoutPlaceholder).push_back(link->Name());
    }
  }
  EXPECT_TRUE(dead.empty()) << "links nothing serves: " << ::testing::PrintToString(dead);
  EXPECT_TRUE(servedButListed.empty())
      << "served, so take them off the waiting list: " << ::testing::PrintToString(servedButListed);
  EXPECT_TRUE(waitingWithoutPlaceholder.empty()) << ::testing::PrintToString(waitingWithoutPlaceholder);
  for (const auto& p : PendingLinks()) EXPECT_TRUE(names.count(p.link)) << "no link named " << p.link;
}

// Buttons a screen shows as built. A block hidden until its data arrives binds its buttons
// with the data, so it is not judged here.
TEST_F(AppSceneTest, EveryShownButtonActs) {
  std::vector<std::string> idle;
  std::function<void(engine::Node&)> walk = [&](engine::Node& node) {
    const bool screen = node.GetComponent<PageBase>() || node.GetComponent<PopupBase>();
    if (!node.ActiveSelf() && !screen) return;
    if (auto* b = node.GetComponent<engine::Button>()) {
      bool handled = !b->onClick.Empty() || !b->onPress.Empty() || !b->onRelease.Empty();
      // A picker's button binds itself when its page first shows.
      if (node.GetComponent<PickerBtn>()) handled = true;
      if (!handled) idle.push_back(node.Path());
    }
    for (const auto& child : node.Children()) walk(*child);
  };
  walk(scene->Root());
  EXPECT_TRUE(idle.empty()) << "buttons without an action: " << ::testing::PrintToString(idle);
}

// While the app checks in, one indicator shows: the start popup's, none of the start-up's requests.
TEST_F(AppSceneTest, TheStartUpShowsOneLoadingIndicator) {
  engine::Node* init = scene->Root().Find("UI/Popups/InitAppPopup");
  ASSERT_NE(init, nullptr);
  ASSERT_TRUE(init->ActiveInHierarchy()) << "the start popup is not up while the first reply is awaited";
  ASSERT_GT(http.InFlight(), 0u) << "the start-up sent nothing";
  std::vector<LoadingDots*> dots;
  scene->Root().GetComponentsInChildren<LoadingDots>(dots);
  EXPECT_EQ(dots.size(), 1u);
  EXPECT_EQ(scene->Root().Find("StartUp/Preloader"), nullptr);
}

// A rebuild (sign-out) leaves no provider of the old scene: sharing after it reaches the new
// scene's share sheet.
TEST_F(AppSceneTest, ARebuiltSceneSharesThroughItsOwnLinks) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    clipboard.clear();
    Links().sharePlay("42", "Выиграй!", "", "");
    EXPECT_NE(clipboard.find("42"), std::string::npos) << clipboard;
    Rebuild();
  }
}

// Web addresses go to the browser with a notice; any other scheme is refused with a message.
TEST_F(AppSceneTest, OnlyWebAddressesAreOpened) {
  struct Case {
    const char* url;
    bool opened;
    const char* notice;
  };
  for (const Case& c : {Case{"https://example.org/rules", true, "Ссылка открыта в браузере."},
                        Case{"HTTP://example.org", true, "Ссылка открыта в браузере."},
                        Case{"file:///etc/passwd", false, "приложение открывает только адреса http и https"},
                        Case{"javascript:alert(1)", false, "приложение открывает только адреса http и https"},
                        Case{"", false, ""}}) {
    SCOPED_TRACE(c.url);
    InfoPopup::CurPopupData = {};
    EXPECT_EQ(Links().openUrl(c.url), c.opened);
    Frames(2);
    EXPECT_NE(InfoPopup::CurPopupData.infoText.find(c.notice), std::string::npos)
        << InfoPopup::CurPopupData.infoText;
    if (auto* popup = scene->Root().GetComponentInChildren<InfoPopup>(true)) popup->Hide();
    Frames(30);
  }
}

// The back key closes the network inspector before it reaches the page beneath.
TEST_F(AppSceneTest, TheBackKeyClosesTheInspectorFirst) {
  auto* overlay = scene->Root().GetComponentInChildren<InspectorOverlay>(true);
  ASSERT_NE(overlay, nullptr);
  UIController::instance->ShowPage(PageBase::ScreenType::Winners, false);
  Frames(30);
  overlay->Open();
  Frames(2);
  events->BackPressed();
  Frames(2);
  EXPECT_FALSE(overlay->IsOpen());
  EXPECT_EQ(UIController::instance->CurPage()->screenType, PageBase::ScreenType::Winners);
}

}  // namespace
}  // namespace lumora::test
