/*
 * Checks that tabs and sub-pages follow each other in both directions, that a reload shows the
 * open page and popup again, and that the two-tab switch locks the tab it shows. It works on the
 * Profile page of UiFixture, to which SetUp adds two sub-pages with grouped toggles.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/toggle.h"
#include "tests/ui/ui_fixture.h"

namespace lumora::test {
namespace {

// Sub-pages with tab toggles, and the two-tab switch.
class TabsTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    profile = Page(ScreenType::Profile);
    auto& node = profile->GetNode();
    auto& group = node.CreateChild("Tabs").AddComponent<engine::ToggleGroup>();
    for (const char* id : {"info", "photos"}) {
      auto& sub = node.CreateChild(id).AddComponent<SubPage>(id);
      auto& toggle = node.Find("Tabs")->CreateChild(std::string(id) + "Tab").AddComponent<engine::Toggle>();
      toggle.SetGroup(&group);
      sub.SetToggle(&toggle);
      toggles.push_back(&toggle);
    }
    // The base SetUp has already run a frame with this page empty, so the sub-pages added since
    // are collected by hand.
    profile->CollectSubPages();
  }
  PageWithSubPages* profile = nullptr;
  std::vector<engine::Toggle*> toggles;
};

TEST_F(TabsTest, ShowingASubPageTurnsItsTabOn) {
  profile->ShowSubPage(std::string("photos"));
  EXPECT_TRUE(toggles[1]->IsOn());
  ASSERT_NE(profile->OpenSubPage(), nullptr);
  EXPECT_EQ(profile->OpenSubPage()->pageId, "photos");
  toggles[0]->SetIsOn(true);  // pressing the other tab
  EXPECT_EQ(profile->OpenSubPage()->pageId, "info");
  EXPECT_FALSE(toggles[1]->IsOn());
  EXPECT_EQ(profile->lastSubPageId, "info");
}

TEST_F(TabsTest, ReloadReopensTheCurrentPageAndPopup) {
  hub->ShowPage(ScreenType::Profile, false);
  hub->ShowPopup(PopupType::Help);
  int pageShows = 0, popupShows = 0;
  // Connected after the first showing, so the counters see the reload alone.
  profile->OnShow.Listen([&] { ++pageShows; });
  help->OnShow.Listen([&] { ++popupShows; });
  hub->ReloadCurPageAndPopup();
  EXPECT_EQ(pageShows, 1);
  EXPECT_EQ(popupShows, 1);
  EXPECT_TRUE(profile->IsOpened());
  EXPECT_TRUE(help->IsShown());
}

TEST_F(TabsTest, SwitcherLocksTheShownTab) {
  auto& node = scene->Root().CreateChild("Switch");
  auto& a = node.CreateChild("A").AddComponent<engine::Toggle>();
  auto& b = node.CreateChild("B").AddComponent<engine::Toggle>();
  auto& sw = node.AddComponent<PageWithSwicher>();
  sw.Bind(a, b);
  int first = 0, second = 0;
  sw.OnShowFirst.Listen([&] { ++first; });
  sw.OnShowSecond.Listen([&] { ++second; });
  sw.OpenFirstSubPage();
  EXPECT_TRUE(a.IsOn());
  // The shown tab takes no presses, so a tap cannot turn it off and leave neither tab on.
  EXPECT_FALSE(a.Interactable());
  EXPECT_TRUE(b.Interactable());
  sw.OpenFirstSubPage();  // already on: told again
  EXPECT_EQ(first, 2);
  a.SetIsOn(false);
  sw.OpenSecondSubPage();
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(b.Interactable());
  EXPECT_TRUE(a.Interactable());
  EXPECT_EQ(first, 2);  // turning a tab off shows nothing
}

}  // namespace
}  // namespace lumora::test
