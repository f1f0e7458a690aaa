/*
 * Checks how the shell looks by measuring it: nodes are found by path and their world rectangles,
 * texts and colours are compared with the theme and with each other. Most layout checks walk down
 * a stack and require each part to begin no higher than the previous one ended, with 0.01 allowed
 * for float rounding. Rectangles and texts are valid only after frames have run, so each change is
 * followed by some. The signed-in user is static state in Server and UserData, which the fixture
 * resets after each test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/app_data.h"
#include "core/server.h"
#include "core/user_data.h"
#include "engine/ui/widgets.h"
#include "tests/ui/widget_fixture.h"
#include "ui/builders.h"
#include "ui/icons.h"
#include "ui/menus.h"
#include "ui/shell_widgets.h"

namespace lumora::test {
namespace {

using engine::Rect;

// World y grows downwards, so the bottom edge is the larger value.
float Bottom(const Rect& r) { return r.y + r.h; }

// Every entry the app's side menu has, so the real list is what must fit.
std::vector<ui::MenuItem> AppSideItems() {
  // The callbacks are empty because these tests look only at captions, icons and layout.
  std::vector<ui::MenuItem> items;
  for (const char* c : {"Победители", "Новости", "Сообщения", "Магазин", "Трансляции", "Поддержка",
                        "О приложении", "Подписки", "Партнёры", "Бонусная карта", "Пригласить друга"})
    items.push_back({c, {}});
  return items;
}

class ShellLookTest : public WidgetFixture {
 protected:
  // The canvas size is set before building, so that the first layout already uses it. A test
  // passes a smaller height to force scrolling.
  void Build(float canvasHeight = 1280) {
    engine::SetUiCanvasSize({720, canvasHeight});
    parts = ui::BuildShell(scene.Root(), theme, {{"Главная", {}}, {"Мои", {}}, {"Монеты", {}}, {"Чаты", {}}},
                           AppSideItems());
    Frames();
  }
  // The user's data is static and would otherwise carry over into the next test in the same
  // process.
  void TearDown() override {
    Server::SetIsUserLogined(false);
    Server::SetUserName("");
    Server::SetUserPhoto("");
    UserData::Reset();
  }
  // A missing path is recorded as a failure and the root is returned, so the reference stays valid
  // and the test can report its other checks.
  engine::Node& Node(const std::string& path) {
    engine::Node* n = scene.Root().Find(path);
    if (!n) ADD_FAILURE() << "no node " << path;
    return n ? *n : scene.Root();
  }
  Rect At(const std::string& path) { return engine::WorldRect(Node(path)); }
  std::string TextOf(const std::string& path) {
    auto* label = Node(path).GetComponent<engine::Label>();
    // The marker makes a failed text comparison tell a missing label from an empty one.
    return label ? label->GetText() : "<no label>";
  }

  const ui::Theme& theme = ui::DefaultTheme();
  ui::ShellParts parts;
};

TEST_F(ShellLookTest, SideMenuHoldsEveryEntryUnderItsHeaderAndSignOutLast) {
  Build();
  parts.sideMenu->Show();
  Frames(2);
  const auto& children = Node("UI/SideMenu/Panel/Items").Children();
  // The checks below index from both ends, so a shorter list has to stop the test here.
  ASSERT_GE(children.size(), 4u);
  EXPECT_EQ(children[0]->Name(), "Header");
  EXPECT_EQ(children[1]->Name(), "Личный кабинет");
  EXPECT_EQ(children[children.size() - 2]->Name(), "Divider");
  EXPECT_EQ(children.back()->Name(), "Выйти");
  // On the phone's canvas all of it is on the screen, under the top panel, one row after another.
  const Rect panel = At("UI/SideMenu/Panel");
  EXPECT_GE(panel.y, theme.topPanelHeight);
  // Carries the bottom of the row above, starting from the panel's top; after the loop it is the
  // bottom of the last entry.
  float y = panel.y;
  for (const auto& child : children) {
    const Rect r = engine::WorldRect(*child);
    EXPECT_GE(r.y + 0.01f, y) << child->Name() << " overlaps what is above it";
    y = Bottom(r);
  }
  EXPECT_LE(y, Bottom(panel)) << "the last entry is below the panel";
  // Every entry has its icon and its caption side by side, the icon first.
  for (size_t i = 1; i < children.size(); ++i) {
    // The divider has neither icon nor text, and the loop starts at 1 because the header has its
    // own layout.
    if (children[i]->Name() == "Divider") continue;
    const std::string row = "UI/SideMenu/Panel/Items/" + children[i]->Name();
    EXPECT_FALSE(TextOf(row + "/Icon").empty()) << row << " has no icon";
    EXPECT_LE(Bottom(At(row + "/Icon")), Bottom(At(row)) + 0.01f);
    EXPECT_LE(At(row + "/Icon").x + At(row + "/Icon").w, At(row + "/Text").x + 0.01f) << row;
  }
  // Sign-out stands out in the destructive colour.
  EXPECT_EQ(Node("UI/SideMenu/Panel/Items/Выйти/Text").GetComponent<engine::Label>()->GetColor(),
            theme.dangerOnPanel);
}

TEST_F(ShellLookTest, OnAShortCanvasTheSideMenuScrollsToSignOut) {
  Build(700);
  parts.sideMenu->Show();
  Frames(2);
  const Rect panel = At("UI/SideMenu/Panel");
  // A precondition: if the last entry already fitted, the scroll below would prove nothing.
  EXPECT_GT(Bottom(At("UI/SideMenu/Panel/Items/Выйти")), Bottom(panel)) << "nothing to scroll on this canvas";
  auto* scroll = Node("UI/SideMenu/Panel").GetComponent<engine::ScrollRect>();
  ASSERT_NE(scroll, nullptr);
  // 0 is the lower end of the list, where sign-out must lie fully inside the panel.
  scroll->SetVerticalNormalizedPosition(0);
  Frames();
  const Rect logout = At("UI/SideMenu/Panel/Items/Выйти");
  EXPECT_GE(logout.y, panel.y);
  EXPECT_LE(Bottom(logout), Bottom(panel) + 0.01f);
}

TEST_F(ShellLookTest, SideMenuHeaderFollowsTheStoredUser) {
  Build();
  Server::SetIsUserLogined(true);
  // Each Cyrillic letter is two encoded bytes, so the text must be decoded before the first letter
  // is taken for the initials.
  Server::SetUserName("%D0%90%D0%BD%D0%BD%D0%B0");  // display texts arrive percent-encoded
  // The noun follows the number: 21 ends in 1 and takes "монета", while 25 below takes "монет".
  UserData::SetUserBalance(21);
  parts.sideMenu->Show();
  Frames();
  EXPECT_EQ(TextOf("UI/SideMenu/Panel/Items/Header/Info/Name"), "Анна");
  EXPECT_EQ(TextOf("UI/SideMenu/Panel/Items/Header/Info/Balance"), "Баланс: 21 монета");
  EXPECT_EQ(TextOf("UI/SideMenu/Panel/Items/Header/Avatar/Initials"), "А");
  // A reward credited while the menu is open shows without reopening it.
  UserData::SetUserBalance(25);
  // The menu stays open and is not told of the change, so it gets forty frames to pick it up.
  Frames(40);
  EXPECT_EQ(TextOf("UI/SideMenu/Panel/Items/Header/Info/Balance"), "Баланс: 25 монет");
  // A name of any length wraps inside the panel and pushes the entries down.
  Server::SetUserName(std::string(300, 'w'));
  Frames(40);
  const Rect name = At("UI/SideMenu/Panel/Items/Header/Info/Name");
  // The name has no spaces, so keeping it within the width means breaking inside a word.
  EXPECT_LE(name.x + name.w, At("UI/SideMenu/Panel").x + theme.sideMenuWidth + 0.01f);
  // More than three times the text size in height shows that the name really took several lines.
  EXPECT_GT(name.h, 3 * theme.titleSize);
  EXPECT_GE(At("UI/SideMenu/Panel/Items/Личный кабинет").y + 0.01f,
            Bottom(At("UI/SideMenu/Panel/Items/Header")));
  // The header has to grow with the name; with a fixed height the balance line would stick out
  // over the entries.
  EXPECT_GE(At("UI/SideMenu/Panel/Items/Header").y + At("UI/SideMenu/Panel/Items/Header").h + 0.01f,
            Bottom(At("UI/SideMenu/Panel/Items/Header/Info/Balance")));
  // Signed out: no balance line, and an invitation in place of the name.
  Server::SetIsUserLogined(false);
  Frames(40);
  EXPECT_EQ(TextOf("UI/SideMenu/Panel/Items/Header/Info/Name"), "Войти или зарегистрироваться");
  // The balance node stays in the tree and is only switched off, so it can return at the next
  // sign-in.
  EXPECT_FALSE(Node("UI/SideMenu/Panel/Items/Header/Info/Balance").ActiveSelf());
}

TEST(SideMenuLines, NameAndBalance) {
  struct Case {
    std::string name;
    // Chooses the fallback when the name is empty or only spaces.
    bool guest;
    std::string line;
  };
  // Up to 28 characters stay whole. The last name has 10 + 40 = 50, so it is cut to 10 + 17 = 27
  // plus the ellipsis, 28 again. Its Cyrillic letters take two bytes each, so a count of bytes
  // would cut it elsewhere.
  for (const auto& c : std::vector<Case>{
           {"Анна", false, "Анна"},
           {"", false, "Личный кабинет"},
           {"   ", true, "Гость"},
           {"", true, "Гость"},
           {std::string(28, 'x'), false, std::string(28, 'x')},
           {"Александра" + std::string(40, 'x'), false, "Александра" + std::string(17, 'x') + "\u2026"}})
    EXPECT_EQ(SideMenuController::NameLine(c.name, c.guest), c.line) << "'" << c.name << "'";
  // No balance gives an empty line, which differs from a balance of 0. The number 3 takes the
  // third noun form, "монеты".
  EXPECT_EQ(SideMenuController::BalanceLine(std::nullopt), "");
  EXPECT_EQ(SideMenuController::BalanceLine(0), "Баланс: 0 монет");
  EXPECT_EQ(SideMenuController::BalanceLine(3), "Баланс: 3 монеты");
}

TEST_F(ShellLookTest, BottomMenuItemsShowAnIconAboveTheirCaption) {
  Build();
  for (int i = 0; i < 4; ++i) {
    const std::string item = "UI/BottomMenu/Content/Item" + std::to_string(i);
    EXPECT_FALSE(TextOf(item + "/Icon").empty()) << item;
    // The order from top to bottom is box top, icon, caption, box bottom; the checks compare each
    // neighbouring pair.
    const Rect box = At(item), glyph = At(item + "/Icon"), text = At(item + "/Text");
    EXPECT_LE(Bottom(glyph), text.y + 0.01f) << item;
    EXPECT_GE(glyph.y + 0.01f, box.y) << item;
    EXPECT_LE(Bottom(text), Bottom(box) + 0.01f) << item;
  }
}

// Icons are looked up by the caption's text, so a renamed caption needs its icon entry renamed
// too. An unknown caption gives an empty string, not a default icon.
TEST(MenuIcons, EveryAppEntryHasOne) {
  std::vector<std::string> captions{"Главная", "Мои", "Монеты", "Чаты", "Личный кабинет", "Выйти"};
  for (const auto& item : AppSideItems()) captions.push_back(item.caption);
  for (const auto& c : captions) EXPECT_FALSE(ui::icon::ForMenuEntry(c).empty()) << c;
  EXPECT_TRUE(ui::icon::ForMenuEntry("Нет такого").empty());
}

TEST_F(ShellLookTest, ButtonRolesHaveTheirOwnColours) {
  Build();
  struct Case {
    ui::ButtonRole role;
    engine::Color fill, ink;
  };
  int i = 0;
  for (const auto& c : std::vector<Case>{{ui::ButtonRole::Primary, theme.primary, theme.onPrimary},
                                         {ui::ButtonRole::Secondary, theme.secondary, theme.onSecondary},
                                         {ui::ButtonRole::Destructive, theme.danger, theme.onDanger}}) {
    // The counter gives each button its own node name under the shared parent. The fill is on the
    // button's own image, the ink on its "Text" child.
    auto& b = ui::AddButton(*parts.pages, "B" + std::to_string(i++), "Удалить аккаунт", theme, c.role);
    EXPECT_EQ(b.GetNode().GetComponent<engine::Image>()->GetColor(), c.fill);
    auto* label = b.GetNode().Find("Text")->GetComponent<engine::Label>();
    EXPECT_EQ(label->GetColor(), c.ink);
    EXPECT_EQ(label->GetText(), "Удалить аккаунт");  // the caption's case is left alone
  }
}

TEST_F(ShellLookTest, TheStartScreenShowsOneIndicatorBelowTheName) {
  Build();
  parts.initPopup->Show();
  Frames(2);
  engine::Node& init = Node("UI/Popups/InitAppPopup");
  std::vector<LoadingDots*> dots;
  // Searches the whole subtree, so a second indicator nested anywhere in the popup would be
  // counted.
  init.GetComponentsInChildren<LoadingDots>(dots);
  EXPECT_EQ(dots.size(), 1u);
  const Rect title = At("UI/Popups/InitAppPopup/Title"), card = At("UI/Popups/InitAppPopup/Preloader/Card");
  EXPECT_LE(Bottom(title), card.y) << "the name runs into the indicator";
  // The card is centred on the 720 by 1280 canvas, so its middle is at 360, 640.
  EXPECT_NEAR(card.x + card.w / 2, 360, 0.01f);
  EXPECT_NEAR(card.y + card.h / 2, 640, 0.01f);
}

TEST_F(ShellLookTest, EmptyAndErrorStatesStackTheirPartsAndTheRetryWorks) {
  Build();
  auto& page = ui::BuildTitledPage(*parts.pages, PageBase::ScreenType::News, "Новости", theme);
  // No navigation opens this page here, so it is activated by hand before layout and tapping.
  page.GetNode().SetActive(true);
  engine::Node& content = *page.GetNode().Find("Scroll/Content");
  // Long enough to need many lines, which shows whether the block grows with its text.
  const std::string longHint(600, 'x');
  int retries = 0;
  // The error state is added first and must therefore end above the empty state. Only hints are
  // passed in; the titles checked below come from the builders.
  ui::AddErrorState(
      content, "Error", "Проверьте соединение с интернетом", [&] { ++retries; }, theme);
  ui::AddEmptyState(content, "Empty", longHint, theme);
  Frames(2);
  const std::string base = "UI/Pages/NewsPage/Scroll/Content/";
  EXPECT_EQ(TextOf(base + "Empty/Title"), "Здесь пока ничего нет");
  EXPECT_EQ(TextOf(base + "Error/Title"), "Не удалось загрузить");
  // Parts are listed from top to bottom; only the error state has a retry button.
  for (const auto& [state, parts_] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"Empty", {"Icon", "Title", "Text"}}, {"Error", {"Icon", "Title", "Text", "RetryBtn"}}}) {
    float y = At(base + state).y;
    for (const auto& p : parts_) {
      const Rect r = At(base + state + "/" + p);
      EXPECT_GE(r.y + 0.01f, y) << state << "/" << p << " overlaps what is above it";
      y = Bottom(r);
    }
    // The block must enclose its last part, or whatever is stacked below would overlap it.
    EXPECT_LE(y, Bottom(At(base + state)) + 0.01f) << state << " is shorter than what it holds";
  }
  EXPECT_LE(Bottom(At(base + "Error")), At(base + "Empty").y + 0.01f);
  std::string reason;
  ASSERT_TRUE(events.Tap(Node(base + "Error/RetryBtn"), &reason)) << reason;
  Frames();
  // Exactly one call: a single tap must not run the retry twice.
  EXPECT_EQ(retries, 1);
}

}  // namespace
}  // namespace lumora::test
