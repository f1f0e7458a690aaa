// The sign-in page and the age popup as the account module builds them, laid out with real
// fonts: long texts push what follows down, rows share their width, a tall step scrolls, and a
// request's loading indicator covers the page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "account/login_controller.h"
#include "account/login_request.h"
#include "core/init_connection_request.h"
#include "core/scene_links.h"
#include "engine/render/window.h"
#include "engine/ui/widgets.h"
#include "tests/core/request_fixture.h"
#include "tests/support/headless_display.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {
// Declared by hand, so the name, the namespace and the parameter have to match the module's
// definition, or the test does not link.
void BuildAccountModule(SceneParts& parts);
}  // namespace lumora

namespace lumora::test {
namespace {

using engine::Node;
using engine::Rect;

// One copy fills several lines; the step tests join four of them to make sure a step outgrows the
// page.
constexpr const char* kLong =
    "Очень длинная подсказка, которая не помещается в одну строку и занимает несколько строк подряд, "
    "чтобы проверить, что поля и кнопки под ней сдвигаются вниз и ничто не накладывается друг на друга, "
    "даже когда текст занимает больше половины экрана телефона и ещё немного сверху, и ещё чуть-чуть";

// The ui's own loading indicator, so its size is the one the app shows.
class PageShell : public FakeShell {
 public:
  // Overriding replaces the fake's own body, so the count is kept up here as well.
  engine::Node* CreateLoadingIndicator(engine::Node& parent) override {
    ++indicatorsCreated;
    return &ui::BuildLoadingIndicator(parent, ui::DefaultTheme());
  }
};

// y grows downwards, so a larger value lies lower on the screen.
float Bottom(const Rect& r) { return r.y + r.h; }
float Right(const Rect& r) { return r.x + r.w; }

// Children a layout group places, in order.
std::vector<Node*> Placed(Node& group) {
  // Inactive children and those that opt out of the layout take no room in the group. Comparing
  // them with their neighbours would report overlaps that nobody sees.
  std::vector<Node*> out;
  for (auto& c : group.Children()) {
    if (!c->ActiveSelf()) continue;
    auto* le = c->GetComponent<engine::LayoutElement>();
    if (le && le->IgnoreLayout()) continue;
    out.push_back(c.get());
  }
  return out;
}

// Builds the real sign-in page inside a headless window, so sizes come from real fonts. SetUp
// leaves the page open on the phone step with no request pending. The tests change texts or press
// buttons, let frames pass for the layout to run, and then compare world rectangles.
class SignInLayoutTest : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    // Opening the display comes first because the context below dereferences its window. A fatal
    // failure in SetUp also keeps the test body from running.
    ASSERT_TRUE(display.Open(assets)) << display.error;
    events = std::make_unique<engine::EventSystem>(*scene);
    // This hook is what lays out the tree, so a rectangle read before the next Frame still holds
    // the old layout.
    scene->AddLateHook([this] { engine::UiLayout::Run(scene->Root()); });
    ctx = std::make_unique<AppContext>(AppContext{*scene, display.window->GetRenderer(), *events, http,
                                                  config, clock, display.window.get(), display.fonts.get(),
                                                  nullptr, assets, [](int) {}, [] {}});
    auto& root = scene->Root();
    auto shellParts = ui::BuildShell(root, theme);
    auto& services = root.CreateChild("Services");
    auto& links = services.AddComponent<SceneLinks>();
    auto& init = root.CreateChild("StartUp").AddComponent<InitConnectionRequest>();
    parts = std::make_unique<SceneParts>(
        SceneParts{*ctx, theme, shellParts, *shellParts.hub, links, init, services, {}, {}});
    // The login page exists from here on; FindPage before this call would have nothing to find.
    BuildAccountModule(*parts);
    login = parts->FindPage(PageBase::ScreenType::Login);
    ASSERT_NE(login, nullptr);
    login->GetNode().SetActive(true);
    // The page asks for the countries once it is shown.
    login->ShowSubPage(std::string("phone"));
    Frame();
    // Answering the request for the countries clears the way for the tests, whose Only() expects a
    // single pending request of their own.
    Ok(Only(), R"({"countries":[{"id":"1","title":"Россия","mnemo":"ru","code":"+7"}]})");
    Frame();
  }
  void TearDown() override {
    // The parts go first, while the scene's nodes they refer to still exist; the scene is emptied
    // before the event system that was built on it.
    parts.reset();
    scene->Clear();
    events.reset();
    RequestFixture::TearDown();
    LoginController::ShowResourcePicture = nullptr;  // it holds this test's renderer
  }

  Node& PageNode() { return login->GetNode(); }
  // Paths start at the login page. A wrong path is reported as a failure, and the page itself is
  // returned because a reference has to refer to something.
  Node& At(const std::string& path) {
    Node* n = PageNode().Find(path);
    EXPECT_NE(n, nullptr) << path;
    return n ? *n : PageNode();
  }
  // The second frame lays the step out again on top of the sizes that the first one produced, so
  // nested groups can settle before anything is measured.
  Node& ShowStep(const std::string& id) {
    login->ShowSubPage(id);
    Frame();
    Frame();
    return At(id);
  }
  void SetText(const std::string& path, const std::string& text) {
    At(path).GetComponent<engine::Label>()->SetText(text);
    Frame();
    Frame();
  }
  // The visible area of the steps: below the title, to the page's bottom.
  Rect View() {
    // With a page from 0 to 800 and a title ending at 100, the view starts at 100 and is 700 high.
    Rect page = engine::WorldRect(PageNode()), title = engine::WorldRect(At("Title"));
    return {page.x, Bottom(title), page.w, Bottom(page) - Bottom(title)};
  }
  // Compares each placed child with the one after it. Touching is allowed, and half a unit of
  // overlap is put down to rounding. The height check catches parts that were squeezed to nothing,
  // which would otherwise pass as not overlapping.
  static void ExpectStacked(Node& column) {
    auto kids = Placed(column);
    ASSERT_GE(kids.size(), 2u) << column.Name();
    for (size_t i = 0; i + 1 < kids.size(); ++i) {
      Rect a = engine::WorldRect(*kids[i]), b = engine::WorldRect(*kids[i + 1]);
      EXPECT_GT(a.h, 0) << kids[i]->Path();
      EXPECT_LE(Bottom(a), b.y + 0.5f) << kids[i]->Path() << " overlaps " << kids[i + 1]->Path();
    }
  }
  // Three rules for a row: parts stay wider than 30 units, lie inside the row, and do not run into
  // the next part. The minimum width matters because a collapsed part would satisfy the other two.
  static void ExpectSideBySide(Node& row) {
    auto kids = Placed(row);
    Rect box = engine::WorldRect(row);
    for (size_t i = 0; i < kids.size(); ++i) {
      Rect a = engine::WorldRect(*kids[i]);
      EXPECT_GT(a.w, 30) << kids[i]->Path();
      EXPECT_GE(a.x, box.x - 0.5f) << kids[i]->Path();
      EXPECT_LE(Right(a), Right(box) + 0.5f) << kids[i]->Path();
      if (i + 1 < kids.size()) {
        EXPECT_LE(Right(a), engine::WorldRect(*kids[i + 1]).x + 0.5f) << kids[i]->Path() << " overlaps";
      }
    }
  }

  const std::string assets = std::string(LUMORA_SOURCE_DIR) + "/assets";
  ui::Theme theme;
  AppConfig config;
  PageShell pageShell;
  HeadlessDisplay display;
  std::unique_ptr<engine::EventSystem> events;
  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<SceneParts> parts;
  PageWithSubPages* login = nullptr;
};

struct StepCase {
  const char* step;
  const char* text;               // a text of the step made very long
  std::vector<const char*> rows;  // rows whose parts must share the width
};

// GoogleTest finds this by its name and signature and prints the step's name in messages; without
// it the parameter would appear as raw bytes.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.step; }

class StepLayoutTest : public SignInLayoutTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepLayoutTest, ALongTextPushesThePartsDownAndTheStepScrollsToItsEnd) {
  const auto& c = GetParam();
  Node& step = ShowStep(c.step);
  // Measured before the text grows, as the value to compare with afterwards.
  const float shortHeight = engine::WorldRect(step).h;
  SetText(std::string(c.step) + "/" + c.text, std::string(kLong) + " " + kLong + " " + kLong + " " + kLong);
  ExpectStacked(step);
  for (const char* row : c.rows) ExpectSideBySide(At(std::string(c.step) + "/" + row));
  const Rect view = View();
  // Fatal on purpose of what follows: a step that fits the page has nothing to scroll, and the
  // checks on scrolling would say nothing.
  ASSERT_GT(engine::WorldRect(step).h, view.h) << "the text did not make the step taller than the page";
  EXPECT_GT(engine::WorldRect(step).h, shortHeight);
  EXPECT_NEAR(engine::WorldRect(step).y, view.y, 0.5f) << "a step starts at its top";

  auto* scroll = step.GetComponent<engine::ScrollRect>();
  ASSERT_NE(scroll, nullptr);
  // Position 0 is the lower end of the content. The last part then has to lie wholly in the view,
  // below the title and above the page's bottom.
  scroll->SetVerticalNormalizedPosition(0);
  Frame();
  Node* last = Placed(step).back();
  EXPECT_LE(Bottom(engine::WorldRect(*last)), Bottom(view) + 0.5f)
      << last->Path() << " cannot be scrolled to";
  EXPECT_GE(engine::WorldRect(*last).y, view.y) << last->Path();

  // Shown again, the step starts at its top.
  login->ShowSubPage(std::string(std::string(c.step) == "phone" ? "sms" : "phone"));
  Frame();
  ShowStep(c.step);
  EXPECT_NEAR(engine::WorldRect(step).y, view.y, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StepLayoutTest,
    ::testing::Values(StepCase{"phone", "Hint", {"Number", "Number/CountryBtn"}},
                      StepCase{"password", "Phone", {}}, StepCase{"register", "Hint", {"Number", "Password"}},
                      StepCase{"sms", "Hint", {}}, StepCase{"userdata", "Hint", {"Instagram", "Date"}},
                      StepCase{"recovery_phone", "Hint", {"Number"}}, StepCase{"recovery", "Phone", {}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.step); });

TEST_F(SignInLayoutTest, AVeryLongTypedNameStaysInsideItsField) {
  ShowStep("userdata");
  auto* name = At("userdata/Name").GetComponent<engine::InputField>();
  name->SetText(std::string(kLong).substr(0, 120));
  Frame();
  Frame();
  auto* text = At("userdata/Name/Entry/Text").GetComponent<engine::Label>();
  EXPECT_FALSE(text->GetText().empty());
  // The label holds no more text than fits its own width, and the check before it rules out the
  // trivial way to achieve that, an empty label.
  EXPECT_LE(text->PreferredWidth(), engine::WorldRect(text->GetNode()).w + 0.5f);
  ExpectStacked(At("userdata"));
}

TEST_F(SignInLayoutTest, ANumberCopiedIntoAHiddenStepShowsWholeOnceTheStepOpens) {
  ShowStep("phone");
  At("phone/Number").GetComponent<engine::InputField>()->SetText("9161234567");
  At("phone/NextBtn").GetComponent<engine::Button>()->onClick();
  // The reply 0 for is_used leads to the registration step, which takes the number over from the
  // phone step. The label must show all ten digits, not the part that fitted before the step had
  // been laid out.
  Ok(Only(), R"({"is_used":0})");
  Frame();
  ASSERT_TRUE(At("register").ActiveSelf());
  EXPECT_EQ(At("register/Number/Entry/Text").GetComponent<engine::Label>()->GetText(), "9161234567");
}

TEST_F(SignInLayoutTest, ARequestsLoadingIndicatorCoversThePage) {
  ShowStep("phone");
  At("phone/Number").GetComponent<engine::InputField>()->SetText("9161234567");
  At("phone/NextBtn").GetComponent<engine::Button>()->onClick();
  Frame();
  Node* indicator = PageNode().Find("Preloader");
  ASSERT_NE(indicator, nullptr);
  EXPECT_EQ(engine::WorldRect(*indicator), engine::WorldRect(PageNode()));
  // Later siblings are drawn over earlier ones, so the indicator has to be the page's last child
  // to cover everything else.
  EXPECT_EQ(PageNode().Children().back().get(), indicator) << "drawn above the steps and the pickers";
  Ok(Only(), R"({"is_used":1})");
  Frame();
  EXPECT_EQ(PageNode().Find("Preloader"), nullptr);
}

TEST_F(SignInLayoutTest, AStepsButtonIsNotUsableWhileItsRequestIsOnItsWay) {
  ShowStep("phone");
  At("phone/Number").GetComponent<engine::InputField>()->SetText("9990000001");
  auto* next = At("phone/NextBtn").GetComponent<engine::Button>();
  next->onClick();
  Frame();
  EXPECT_FALSE(next->IsInteractable());
  // An error keeps the user on the step, so the button has to come back for another try. The
  // password step below goes through the same cycle with its own button.
  Error(Only(), 4);
  EXPECT_TRUE(next->IsInteractable());

  ShowStep("password");
  At("password/Password").GetComponent<engine::InputField>()->SetText("secret1");
  auto* loginBtn = At("password/LoginBtn").GetComponent<engine::Button>();
  loginBtn->onClick();
  Frame();
  EXPECT_FALSE(loginBtn->IsInteractable());
  EXPECT_NE(PageNode().Find("Preloader"), nullptr);
  Error(Only(), 3);
  EXPECT_TRUE(loginBtn->IsInteractable());
}

// Before sign-in the steps are the only way on: no bottom menu, no back or menu button.
TEST_F(SignInLayoutTest, BeforeSignInNeitherMenuNorBackLeadsIntoTheApp) {
  Node& ui = *scene->Root().Find("UI");
  Node& bottom = *ui.Find("BottomMenu");
  // Paths are relative to the UI node, and the path has to exist, since the result is used
  // directly.
  auto shown = [&ui](const char* path) { return ui.Find(path)->ActiveSelf(); };
  parts->hub.Collect();
  Server::SetIsUserLogined(false);
  parts->hub.ShowPage(PageBase::ScreenType::Login, false);
  Frame();
  EXPECT_FALSE(bottom.ActiveSelf());
  EXPECT_FALSE(shown("TopPanel/Content/BackBtn"));
  EXPECT_FALSE(shown("TopPanel/Content/MenuBtn"));
  // Signed in, the page is left for the app: the menu is back.
  Server::SetIsUserLogined(true);
  parts->hub.ShowPage(PageBase::ScreenType::MeinMenu, false);
  Frame();
  EXPECT_TRUE(bottom.ActiveSelf());
  // Signed in (or a stale flag saying so) on the steps before the personal data: still no way out.
  parts->hub.ShowPage(PageBase::ScreenType::Login, false);
  // The sign-in flag is still true from above, so the open step alone decides here. The menu
  // disappears on "phone" and "sms" and returns on "userdata" without any change to the flag.
  ShowStep("phone");
  EXPECT_FALSE(bottom.ActiveSelf());
  EXPECT_FALSE(shown("TopPanel/Content/BackBtn"));
  ShowStep("sms");
  EXPECT_FALSE(bottom.ActiveSelf());
  // A signed-in user completing the profile may leave for the app.
  ShowStep("userdata");
  EXPECT_TRUE(bottom.ActiveSelf());
  EXPECT_TRUE(shown("TopPanel/Content/BackBtn"));
}

TEST_F(SignInLayoutTest, FinishingRegistrationOpensThePersonalDataStep) {
  Server::SetIsUserLogined(true);
  // The link already has its handler after SetUp, so other parts of the app can call it without
  // knowing the login page.
  EXPECT_TRUE(parts->links.finishRegistration.Provided());
  parts->links.finishRegistration();
  Frame();
  EXPECT_TRUE(login->IsOpened());
  EXPECT_TRUE(At("userdata").ActiveSelf());
  EXPECT_FALSE(At("phone").ActiveSelf());
}

// The end of sign-up returns to the play whose registration sent the user here.
TEST_F(SignInLayoutTest, TheEndOfSignUpReopensTheWaitingPlay) {
  std::string waiting = "12";
  std::vector<std::string> opened;
  int cleared = 0;
  // The test plays the part of the plays module: it hands out the waiting id, forgets it on
  // request and records what is opened. Keep holds on to what Provide returns.
  parts->links.Keep(parts->links.waitingPlay.Provide([&] { return waiting; }));
  parts->links.Keep(parts->links.clearWaitingPlay.Provide([&] {
    ++cleared;
    waiting.clear();
  }));
  parts->links.Keep(parts->links.openPlay.Provide([&](const std::string& id) { opened.push_back(id); }));
  auto* request = PageNode().GetComponent<LoginRequest>();
  ASSERT_NE(request, nullptr);
  // Fires the event directly, without sending the personal data. The first time "12" is opened and
  // cleared; the second time nothing waits, so the list of opened plays stays at one.
  request->OnSetUserData();
  EXPECT_EQ(opened, std::vector<std::string>{"12"});
  EXPECT_EQ(cleared, 1);
  // None waits: the first page, no play.
  request->OnSetUserData();
  EXPECT_EQ(opened.size(), 1u);
}

struct AgeTextCase {
  const char* name;
  const char* text;
};

void PrintTo(const AgeTextCase& c, std::ostream* os) { *os << c.name; }

class AgePopupLayoutTest : public SignInLayoutTest, public ::testing::WithParamInterface<AgeTextCase> {};

TEST_P(AgePopupLayoutTest, TheDateRowSitsBetweenTheTextAndTheButton) {
  // The popup hangs under the UI's popups and not under the login page, so it is looked up from
  // the root instead of through At.
  Node& popup = *scene->Root().Find("UI/Popups/AgePopup");
  popup.SetActive(true);
  popup.Find("Body/Text")->GetComponent<engine::Label>()->SetText(GetParam().text);
  Frame();
  Frame();
  Rect body = engine::WorldRect(*popup.Find("Body"));
  Rect text = engine::WorldRect(*popup.Find("Body/Text"));
  Rect confirm = engine::WorldRect(*popup.Find("Body/ConfirmBtn"));
  EXPECT_LE(Bottom(confirm), Bottom(body) + 0.5f);
  EXPECT_GE(body.y, 0);
  EXPECT_LE(Bottom(body), engine::kReferenceCanvas.y);
  // Sweeps from left to right, starting at the body's left edge. If the day button ends at 240,
  // the month button may not start before 240, and after the loop the year button's end must still
  // lie inside the body.
  float right = body.x;
  for (const char* name : {"Body/DayBtn", "Body/MonthBtn", "Body/YearBtn"}) {
    Rect b = engine::WorldRect(*popup.Find(name));
    EXPECT_GE(b.y, Bottom(text)) << name << " under the text";
    EXPECT_LE(Bottom(b), confirm.y) << name << " over the button";
    EXPECT_GE(b.x, right) << name;
    EXPECT_GT(b.w, 100) << name;
    right = Right(b);
  }
  EXPECT_LE(right, Right(body));
}

INSTANTIATE_TEST_SUITE_P(Texts, AgePopupLayoutTest,
                         ::testing::Values(AgeTextCase{"AsBuilt",
                                                       "Приложение доступно с 18 лет. Укажите дату рождения"},
                                           AgeTextCase{"Long", kLong}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace lumora::test
