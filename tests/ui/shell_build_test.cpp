/*
 * Builds the whole shell with two pages, then drives it by tapping nodes found by path, and checks
 * pages, menus, popups and one rendered picture. Taps go through the fixture's event system, so a
 * test also covers whether a node can be hit, and each one is followed by a frame so its effects
 * are in place. Pages must exist before the hub collects them and the shell is installed. Some
 * results are read from static flags such as SideMenuController::isOpen.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/server.h"
#include "tests/engine/render/render_test_util.h"
#include "tests/ui/widget_fixture.h"
#include "ui/builders.h"
#include "ui/info_popup.h"
#include "ui/menus.h"
#include "ui/ui_controller.h"
#include "ui/ui_shell.h"

namespace lumora::test {
namespace {

// The shell as the app assembles it, driven by taps and drawn by the real renderer headless.
class ShellBuildTest : public WidgetFixture {
 protected:
  void SetUp() override {
    // The callbacks capture this and read parts.hub when tapped, so it does not matter that parts
    // is assigned only after BuildShell returns.
    parts = ui::BuildShell(scene.Root(), ui::DefaultTheme(),
                           {{"Главная", [this] { parts.hub->ShowMainPage(false); }},
                            {"Победители", [this] { parts.hub->ShowWinnersPage(false); }}});
    home = &ui::BuildTitledPage(*parts.pages, PageBase::ScreenType::MeinMenu, "Главная", ui::DefaultTheme());
    winners =
        &ui::BuildTitledPage(*parts.pages, PageBase::ScreenType::Winners, "Победители", ui::DefaultTheme());
    // Both pages are in the tree by now; a page added after this call would not be among those
    // collected.
    parts.hub->Collect();
    shell.Install();
    Frames();
  }
  // A missing node or a refused tap marks the test as failed but does not stop it; the result
  // tells the caller which happened.
  bool Tap(const std::string& path) {
    engine::Node* n = scene.Root().Find(path);
    if (!n) {
      ADD_FAILURE() << "no node " << path;
      return false;
    }
    std::string reason;
    bool ok = events.Tap(*n, &reason);
    EXPECT_TRUE(ok) << path << ": " << reason;
    Frames();
    return ok;
  }

  ui::ShellParts parts;
  PageWithSubPages* home = nullptr;
  PageWithSubPages* winners = nullptr;
  UiShell shell;
};

TEST_F(ShellBuildTest, StartPopupThenHomeThenABackAndForthByTaps) {
  shell.ShowInitPopup();
  Frames();
  EXPECT_TRUE(parts.initPopup->IsShown());
  shell.ShowFirstPage(false);
  Frames(20);
  EXPECT_FALSE(parts.initPopup->IsShown());
  EXPECT_TRUE(home->IsOpened());
  EXPECT_TRUE(scene.Root().Find("UI/TopPanel/Content/MenuBtn")->ActiveSelf());
  // Items count from 0, so Item1 is the second entry, the winners page.
  Tap("UI/BottomMenu/Content/Item1");
  EXPECT_TRUE(winners->IsOpened());
  EXPECT_EQ(scene.Root().Find("UI/BottomMenu/Content/Item1")->GetComponent<engine::CanvasGroup>()->Alpha(),
            1.0f);
  Frames(20);
  // The top panel shows the back button on the winners page, where the home page showed the menu
  // button.
  EXPECT_TRUE(scene.Root().Find("UI/TopPanel/Content/BackBtn")->ActiveSelf());
  Tap("UI/TopPanel/Content/BackBtn");
  EXPECT_TRUE(home->IsOpened());
  Tap("UI/TopPanel/Content/MenuBtn");
  EXPECT_TRUE(SideMenuController::isOpen);
  Tap("UI/SideMenu/Scrim");
  EXPECT_FALSE(SideMenuController::isOpen);
}

TEST_F(ShellBuildTest, InfoPopupButtonsWorkByTapAndItDraws) {
  shell.ShowFirstPage(false);
  int yes = 0;
  shell.ShowInfoPopup(InfoPopupData(
      "Вопрос", "Продолжить?", 0, "Да", "Нет", "", [&] { ++yes; }, {}, true, true));
  // Requested while the first popup is open, so it waits and appears only once that one is closed.
  // Its empty title becomes "INFO", and its empty second caption hides the second button.
  shell.ShowInfoPopup(InfoPopupData("", "Второе сообщение", 0, "OK", "", "", {}, {}, false, true));
  Frames(20);
  auto& h = rendertest::SharedHeadless();
  auto& renderer = h.window->GetRenderer();
  // Text is measured with the fonts that will draw it, and the frame after this lays the tree out
  // again with those sizes before drawing.
  engine::SetUiTextMeasurer(h.fonts.get());
  Frames();
  renderer.BeginFrame({0, 0, 0, 255});
  engine::UiDraw::Draw(scene.Root(), renderer);
  renderer.EndFrame();
  rendertest::TempDir dir;
  EXPECT_TRUE(renderer.SaveScreenshot(dir.File("shell.png")));
  // Setting the variable keeps a copy of the picture, as the temporary directory is not meant to
  // outlast the test.
  if (const char* out = std::getenv("LUMORA_UI_SHELL_PNG")) renderer.SaveScreenshot(out);
  engine::DecodedImage img;
  ASSERT_TRUE(renderer.ReadPixels(img));
  // The popup body is light in the middle of the canvas; the scrim darkens the top panel.
  auto centre = rendertest::PixelAt(img, img.width / 2, img.height / 2);
  EXPECT_GT(centre.r, 200);
  auto corner = rendertest::PixelAt(img, 5, 5);
  EXPECT_LT(corner.r, ui::DefaultTheme().panel.r);
  // The fixture's measurer is put back and a frame run, so the taps below use the same layout as
  // in the other tests.
  engine::SetUiTextMeasurer(&measurer);
  Frames();

  Tap("UI/Popups/InfoPopup/Body/Buttons/MainBtn");
  // The first tap runs the callback and brings up the second popup; the next tap closes that one
  // and leaves none open.
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(parts.infoPopup->Title->GetText(), "INFO");
  EXPECT_FALSE(parts.infoPopup->SecondBtn->ActiveSelf());
  Tap("UI/Popups/InfoPopup/Body/Buttons/MainBtn");
  EXPECT_FALSE(InfoPopup::isOpened);
}

TEST_F(ShellBuildTest, LoadingIndicatorCoversItsParentAndSubMenuRunsItsCallbacks) {
  shell.ShowFirstPage(false);
  auto* indicator = shell.CreateLoadingIndicator(home->GetNode());
  ASSERT_NE(indicator, nullptr);
  Frames();
  EXPECT_EQ(engine::WorldRect(*indicator), engine::WorldRect(home->GetNode()));
  indicator->Destroy();
  std::string picked;
  // Button nodes are named by their captions, while the callback receives the id, so tapping
  // "Удалить" must yield "delete".
  SubMenuController::ShowMenu({{"edit", "Изменить", [&](const std::string& id) { picked = id; }},
                               {"delete", "Удалить", [&](const std::string& id) { picked = id; }}});
  Frames();
  EXPECT_EQ(parts.subMenu->ButtonCount(), 2u);
  Tap("UI/SubMenu/Sheet/Buttons/Удалить");
  EXPECT_EQ(picked, "delete");
  EXPECT_FALSE(parts.subMenu->IsShown());
  // A second menu replaces the buttons of the first.
  SubMenuController::ShowMenu({{"report", "Пожаловаться", {}}});
  Frames();
  EXPECT_EQ(parts.subMenu->ButtonCount(), 1u);
  EXPECT_EQ(scene.Root().Find("UI/SubMenu/Sheet/Buttons/Удалить"), nullptr);
}

// With nothing stored the popup may show; a stored 0 forbids it. ForceSetAgeOk is checked through
// the preference it writes. In this setup OpenUrl reports failure and Localize returns its text
// unchanged.
TEST_F(ShellBuildTest, ShellFallsBackToStoredAgeFlags) {
  EXPECT_TRUE(shell.AgePopupCanShow());
  prefs->SetInt("_age_popup_can_show", 0);
  EXPECT_FALSE(shell.AgePopupCanShow());
  shell.ForceSetAgeOk();
  EXPECT_EQ(prefs->GetInt("_age_18", 0), 1);
  EXPECT_FALSE(shell.OpenUrl("https://example.org"));
  EXPECT_EQ(shell.Localize("Спасибо!"), "Спасибо!");
}

}  // namespace
}  // namespace lumora::test
