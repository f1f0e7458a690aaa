/*
 * Builds a working hub for tests without a window, network or disk: pages, popups, top panel and
 * side menu hang under one "UI" node. SetUp() makes the stores, then the scene, then the nodes,
 * and runs one frame so that start-up code is done before a test begins. A derived fixture calls
 * this SetUp() first and this TearDown() last, and moves time with Frame() or Back(). Quitting and
 * restarting are replaced by counters.
 */
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/server.h"
#include "core/storage.h"
#include "engine/core/clock.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/platform/credentials.h"
#include "engine/platform/preferences.h"
#include "engine/ui/label.h"
#include "ui/info_popup.h"
#include "ui/menus.h"
#include "ui/page_base.h"
#include "ui/popup_base.h"
#include "ui/ui_controller.h"

namespace lumora::test {

// A small shell: a hub with a few pages (the login page has three steps), the info popup and two
// ordinary popups, the top panel and the side menu, over memory stores and a manual clock.
class UiFixture : public ::testing::Test {
 protected:
  using ScreenType = PageBase::ScreenType;
  using PopupType = PopupBase::PopupType;

  void SetUp() override {
    prefs = engine::MakeMemoryPreferences();
    credentials = engine::MakeMemoryCredentialStore();
    Storage::Install(prefs.get(), credentials.get(), &clock);
    // Static, so it keeps the time of an earlier test, whose clock may have run further than this
    // new one. A value far in the past lets the first back press through the guard.
    PageBase::lastBackPressedTime = -1e9;
    scene = std::make_unique<engine::Scene>(clock);
    auto& hubNode = scene->Root().CreateChild("UI");
    for (auto type : {ScreenType::MeinMenu, ScreenType::Login, ScreenType::PlayInfo, ScreenType::Winners,
                      ScreenType::Profile, ScreenType::MyPlays}) {
      auto& node = hubNode.CreateChild(std::string(PageBase::ScreenTypeName(type)) + "Page");
      // The steps are added before the page component, so they are in place when it starts.
      if (type == ScreenType::Login)
        for (const char* step : {"phone", "code", "password"})
          node.CreateChild(step).AddComponent<SubPage>(step);
      pages[type] = type == ScreenType::MeinMenu ? &node.AddComponent<MainPageController>()
                                                 : &node.AddComponent<PageWithSubPages>(type);
    }
    auto& popupsNode = hubNode.CreateChild("Popups");
    auto& infoNode = popupsNode.CreateChild("InfoPopup");
    info = &infoNode.AddComponent<InfoPopup>();
    info->Title = &infoNode.CreateChild("Title").AddComponent<engine::Label>();
    info->InfoText = &infoNode.CreateChild("Text").AddComponent<engine::Label>();
    info->MainBtnTitle = &infoNode.CreateChild("MainCaption").AddComponent<engine::Label>();
    info->SecondBtnTitle = &infoNode.CreateChild("SecondCaption").AddComponent<engine::Label>();
    info->SecondBtn = &infoNode.CreateChild("SecondBtn");
    info->Body = &infoNode.CreateChild("Body");
    infoNode.SetActive(false);
    rateUs = &popupsNode.CreateChild("RateUs").AddComponent<PopupBase>(PopupType::RateUs);
    rateUs->GetNode().SetActive(false);
    help = &popupsNode.CreateChild("Help").AddComponent<PopupBase>(PopupType::Help);
    help->GetNode().SetActive(false);
    top = &hubNode.CreateChild("TopPanel").AddComponent<TopPanelController>();
    side = &hubNode.CreateChild("SideMenu").AddComponent<SideMenuController>();
    side->GetNode().SetActive(false);
    top->SideMenu = side;
    // Added last, when the pages, popups and panels it works with exist.
    hub = &hubNode.AddComponent<UIController>();
    hub->TopPanel = top;
    hub->popups = {rateUs, help, info};
    hub->infoPopup = info;
    hub->quitApp = [this] { ++quits; };
    hub->restartScene = [this] { ++restarts; };
    Frame();
  }

  // The scene goes first, while the stores its components may still use are installed. Storage
  // holds bare pointers to them, so it lets go before the members are destroyed.
  void TearDown() override {
    scene.reset();
    Storage::Uninstall();
  }

  void Frame(double seconds = 1.0 / 60) {
    clock.Advance(seconds);
    scene->Frame();
  }
  // One back-key press, then enough scene time for the next one to pass the guard.
  void Back() {
    PageBase::PressBackKey();
    Frame(0.31);
  }
  // Fails with an exception for a type that SetUp() did not build.
  PageWithSubPages* Page(ScreenType t) { return pages.at(t); }
  // Looks through the whole map instead of stopping at the first hit, so that two open pages fail
  // the test. Returns null when no page is open.
  PageWithSubPages* Open() {
    PageWithSubPages* open = nullptr;
    for (auto& [t, p] : pages)
      if (p->IsOpened()) {
        EXPECT_EQ(open, nullptr) << "two pages open";
        open = p;
      }
    return open;
  }
  std::string InfoTitle() const { return info->Title->GetText(); }
  std::string InfoText() const { return info->InfoText->GetText(); }

  // Declared before the scene, which refers to it, so it is destroyed after it.
  engine::ManualClock clock;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<engine::CredentialStore> credentials;
  std::unique_ptr<engine::Scene> scene;
  UIController* hub = nullptr;
  // The scene owns the pages; these pointers end with it in TearDown().
  std::map<ScreenType, PageWithSubPages*> pages;
  InfoPopup* info = nullptr;
  PopupBase* rateUs = nullptr;
  PopupBase* help = nullptr;
  TopPanelController* top = nullptr;
  SideMenuController* side = nullptr;
  int quits = 0;
  int restarts = 0;
};

}  // namespace lumora::test
