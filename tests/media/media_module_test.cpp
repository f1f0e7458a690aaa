// What the media module places in a scene besides the loaders: the banner popup's page actions,
// the shell's sound effects and the language of the fixed labels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/banner_controller.h"
#include "core/config.h"
#include "core/init_connection_request.h"
#include "core/scene_links.h"
#include "core/storage.h"
#include "engine/platform/credentials.h"
#include "engine/platform/preferences.h"
#include "engine/ui/widgets.h"
#include "tests/media/media_fixture.h"
#include "ui/app_context.h"
#include "ui/builders.h"
#include "ui/scene_parts.h"
#include "ui/shell_widgets.h"
#include "ui/small_widgets.h"
#include "ui/ui_controller.h"

namespace lumora {
// Declared by hand instead of through a header, so the signature must stay the same as the
// definition's or the test will not link.
void BuildMediaModule(SceneParts& parts);
}

namespace lumora::test {
namespace {

using ScreenType = PageBase::ScreenType;

class MediaModuleTest : public MediaFixture {
 protected:
  MediaModuleTest() {
    // Storage receives raw pointers to prefs and creds. Both are created by their member
    // initialisers before this body runs, and Storage is uninstalled before they are destroyed.
    Storage::Install(prefs.get(), creds.get(), &clock);
    ctx = std::make_unique<AppContext>(
        AppContext{scene, renderer, events, http, config, clock, nullptr, nullptr, nullptr, "", {}, {}});
    auto& services = scene.Root().CreateChild("Services");
    links = &services.AddComponent<SceneLinks>();
    shell = ui::BuildShell(scene.Root(), ui::DefaultTheme());
    auto& startUp = scene.Root().CreateChild("StartUp");
    // Deactivated before InitConnectionRequest is added, so the component sits on an inactive node
    // and the tests can count requests from zero.
    startUp.SetActive(false);
    auto& init = startUp.AddComponent<InitConnectionRequest>();
    parts = std::make_unique<SceneParts>(
        SceneParts{*ctx, ui::DefaultTheme(), shell, *shell.hub, *links, init, services, {}, {}});
    parts->Page(ScreenType::MeinMenu, "Главная");
    parts->Page(ScreenType::Winners, "Победители");
    BuildMediaModule(*parts);
    // Collect runs after the pages and the module are in the scene, and the frame after it lets
    // the new components start.
    shell.hub->Collect();
    Frames();
  }
  ~MediaModuleTest() override {
    // The base destructor also clears the scene, but it runs after this class's members are gone.
    // Clearing here lets components shut down while ctx, parts and Storage still exist.
    scene.Clear();
    Storage::Uninstall();
  }
  // Returns the first source whose node has this name, or nullptr if there is none, so callers
  // must check before use.
  SoundSource* Source(const std::string& name) {
    std::vector<SoundSource*> all;
    scene.Root().GetComponentsInChildren<SoundSource>(all, true);
    for (auto* s : all)
      if (s->GetNode().Name() == name) return s;
    return nullptr;
  }

  std::unique_ptr<engine::Preferences> prefs = engine::MakeMemoryPreferences();
  std::unique_ptr<engine::CredentialStore> creds = engine::MakeMemoryCredentialStore();
  AppConfig config;
  std::unique_ptr<AppContext> ctx;
  SceneLinks* links = nullptr;
  ui::ShellParts shell;
  // Built from *ctx and declared after it: members are destroyed in reverse order, so this one
  // goes first.
  std::unique_ptr<SceneParts> parts;
};

struct BannerCase {
  const char* name;
  const char* page;
  const char* pageId;
  const char* expect;  // what the action button did
};

class BannerActions : public MediaModuleTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerActions, TheButtonActsOnItsPage) {
  std::vector<std::string> did;
  // Both handlers write to the local did by reference, so they are valid only while the test body
  // runs.
  links->Keep(links->openPlay.Provide([&](const std::string& id) { did.push_back("play " + id); }));
  links->Keep(links->openUrl.Provide([&](const std::string& url) {
    did.push_back("url " + url);
    return true;
  }));
  // Starting on Winners makes both outcomes visible: "home" must change the page, and the other
  // actions must leave it alone.
  shell.hub->ShowPage(ScreenType::Winners, false);
  Frames();
  BannerController::ShowBanner("http://h/banner.jpg", "Скидки", GetParam().page, GetParam().pageId);
  Seconds(0.1);
  BannerPopup& popup = *shell.bannerPopup;
  ASSERT_TRUE(popup.GetNode().ActiveSelf());
  ASSERT_EQ(http.sent.size(), 1u) << "the picture is loaded";
  EXPECT_EQ(http.sent[0].request.url, "http://h/banner.jpg");
  popup.PressAction();
  Frames();
  // Going home calls neither handler, so it is recognised by the opened page and an empty list.
  // The other cases need exactly one recorded action, which also rules out a second one.
  if (std::string(GetParam().expect) == "home") {
    EXPECT_TRUE(did.empty());
    EXPECT_TRUE(parts->FindPage(ScreenType::MeinMenu)->IsOpened());
  } else {
    EXPECT_EQ(did, std::vector<std::string>{GetParam().expect});
    EXPECT_TRUE(parts->FindPage(ScreenType::Winners)->IsOpened());
  }
  EXPECT_FALSE(popup.GetNode().ActiveSelf()) << "closed by its button";
}

INSTANTIATE_TEST_SUITE_P(Pages, BannerActions,
                         ::testing::Values(BannerCase{"Link", "link", "https://partners.example/sale",
                                                      "url https://partners.example/sale"},
                                           BannerCase{"Play", "play", "5", "play 5"},
                                           BannerCase{"Home", "home", "", "home"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(MediaModuleTest, ButtonsTapAndRewardsPlayCoins) {
  SoundSource* tap = Source("tap");
  SoundSource* coins = Source("coins");
  ASSERT_TRUE(tap && coins);
  engine::Button& button = ui::AddButton(scene.Root(), "Btn", "Готово", ui::DefaultTheme());
  Frames();
  // Invokes the click handler directly, without pointer events, so the tap sound must be attached
  // to the button's own callback.
  button.onClick();
  EXPECT_EQ(tap->PlayCount(), 1);
  SoundsController::PlaySound("coins");
  EXPECT_EQ(coins->PlayCount(), 1);
  // Still one: playing a sound by name must not set off the tap as well.
  EXPECT_EQ(tap->PlayCount(), 1);
}

}  // namespace
}  // namespace lumora::test
