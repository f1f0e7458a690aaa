// The mini wheel and the stored wheel flags: when it shows, which look, and when the popup opens.
#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_context.h"
#include "tests/plays/wheel_fixture.h"

namespace lumora::test {
namespace {

// The first three values of a row go into AppData; the four bools after them are what the mini
// wheel and the popup must then do. Rows are filled by position and six of the seven fields are
// bools, so a changed field order would still compile while giving the rows another meaning.
struct FlagsCase {
  std::string name;
  std::string wheelId;
  bool locked, autoShow;
  bool controlShown, lockedLook;
  bool tapOpens, backOpens;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of a dump of its bytes.
void PrintTo(const FlagsCase& c, std::ostream* os) { *os << c.name; }

class MiniWheelFlagsTest : public WheelFixture, public ::testing::WithParamInterface<FlagsCase> {};

// Checks three steps on one set of flags: the look after CheckWheel, the direct opening through
// ShowWheel, and the opening on the top panel's Back.
TEST_P(MiniWheelFlagsTest, ShowsTheLookAndOpensAsTheFlagsSay) {
  const FlagsCase& c = GetParam();
  AppData::SetWheelId(c.wheelId);
  AppData::SetisWheeLocked(c.locked);
  AppData::SetisWheelPopup(c.autoShow);
  mini->CheckWheel();
  EXPECT_EQ(mini->GetNode().ActiveSelf(), c.controlShown);
  EXPECT_EQ(mini->WheelLocked->ActiveSelf(), c.lockedLook);
  // ActiveSelf reads a node's own flag, not its parents'. In the NoWheel rows the whole control is
  // hidden, yet the unlocked look is still expected to be the active one of the two.
  EXPECT_EQ(mini->WheelUnlocked->ActiveSelf(), !c.lockedLook);

  mini->ShowWheel();
  Frame();
  EXPECT_EQ(popup->IsShown(), c.tapOpens);
  EXPECT_EQ(Pending().size(), c.tapOpens ? 1u : 0u) << "the popup loads its wheel when it opens";
  // Closing the popup here makes the last check about Back alone; in the rows where ShowWheel
  // opened it, it would otherwise still be shown.
  popup->Hide();

  top->Back();
  Frame();
  EXPECT_EQ(popup->IsShown(), c.backOpens);
}

// GrantedOpensOnBack is the one row with backOpens set: it has a wheel id, is unlocked and has
// autoShow on. Every other row lacks at least one of these. The lambda turns the row names into
// test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Flags, MiniWheelFlagsTest,
    ::testing::Values(FlagsCase{"NoWheel", "", false, true, false, false, false, false},
                      FlagsCase{"WheelZeroMeansNone", "0", false, true, false, false, false, false},
                      FlagsCase{"GrantedUnlocked", "3", false, false, true, false, true, false},
                      FlagsCase{"GrantedOpensOnBack", "3", false, true, true, false, true, true},
                      FlagsCase{"LockedNeverOpensOnBack", "3", true, true, true, true, true, false},
                      // The tap on the locked look explains instead (scene wiring); ShowWheel itself only
                      // asks whether a wheel waits.
                      FlagsCase{"LockedWithoutAutoShow", "3", true, false, true, true, true, false}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

class MiniWheelTest : public WheelFixture {
 protected:
  // Looks the path up under the mini wheel, whereas the fixture's Press looks under the popup.
  void Tap(const std::string& path) {
    auto* node = mini->GetNode().Find(path);
    ASSERT_NE(node, nullptr) << path;
    node->GetComponent<engine::Button>()->Press();
    Frame();
  }
};

TEST_F(MiniWheelTest, TheLockedLookExplainsInsteadOfOpening) {
  AppData::SetWheelId("3");
  AppData::SetisWheeLocked(true);
  mini->CheckWheel();
  Tap("WheelLocked");
  EXPECT_FALSE(popup->IsShown());
  EXPECT_TRUE(mini->isOpen);
  EXPECT_TRUE(mini->About->ActiveSelf());
  // The same explanation is closed by its own button, so isOpen and the bubble's active flag have
  // to change together.
  Tap("AboutBtn");
  EXPECT_FALSE(mini->isOpen);
  EXPECT_FALSE(mini->About->ActiveSelf());

  AppData::SetisWheeLocked(false);
  mini->CheckWheel();
  Tap("WheelUnlocked");
  EXPECT_TRUE(popup->IsShown());
}

// A locked wheel has no spin waiting: its explanation must not offer one.
TEST_F(MiniWheelTest, TheExplanationOffersASpinOnlyWhenTheWheelIsOpen) {
  // Finds the label anew on each call, so the text is read after the latest CheckWheel.
  auto text = [this] { return mini->About->Find("Text")->GetComponent<engine::Label>()->GetText(); };
  AppData::SetWheelId("3");
  AppData::SetisWheeLocked(true);
  mini->CheckWheel();
  EXPECT_EQ(text().find("Вам доступно вращение"), std::string::npos);
  AppData::SetisWheeLocked(false);
  mini->CheckWheel();
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // this sentence.
  EXPECT_EQ(text().rfind("Вам доступно вращение колеса фортуны.", 0), 0u);
}

TEST_F(MiniWheelTest, TheExplanationOpensBesideTheWheelWhichStaysInTheCorner) {
  engine::SetUiCanvasSize({720, 1280});
  scene->Root().Rect() = engine::RectTransform::Fill();
  engine::Node& pages = *mini->GetNode().Parent();
  // Every ancestor below the root has to fill its parent, or the 720 by 1280 canvas would not
  // reach the mini wheel. The walk covers Pages and UI and stops at the root, which was set above.
  for (engine::Node* n = &pages; n != &scene->Root(); n = n->Parent())
    n->Rect() = engine::RectTransform::Fill();
  AppData::SetWheelId("3");
  AppData::SetisWheeLocked(true);
  mini->CheckWheel();
  engine::UiLayout::Rebuild(pages);
  const engine::Rect closed = engine::WorldRect(*mini->WheelLocked);
  // In the title band's right end, over no card.
  EXPECT_FLOAT_EQ(closed.x + closed.w, 720 - theme.padding);
  EXPECT_GE(closed.y, 0);
  EXPECT_LE(closed.y + closed.h, theme.titleSize * 2);

  Tap("WheelLocked");
  // The tap has made the bubble visible, so the layout is rebuilt before its rectangles are read.
  engine::UiLayout::Rebuild(pages);
  const engine::Rect wheelRect = engine::WorldRect(*mini->WheelLocked);
  const engine::Rect about = engine::WorldRect(*mini->About);
  const engine::Rect aboutBtn = engine::WorldRect(*mini->GetNode().Find("AboutBtn"));
  EXPECT_FLOAT_EQ(wheelRect.x, closed.x);
  EXPECT_FLOAT_EQ(wheelRect.y, closed.y);
  // From left to right: bubble, its button, wheel. Each right edge may touch the next left edge
  // but not pass it, and the bubble must not leave the canvas on the left.
  EXPECT_LE(about.x + about.w, aboutBtn.x);
  EXPECT_LE(aboutBtn.x + aboutBtn.w, wheelRect.x);
  EXPECT_GE(about.x, 0);
  const engine::Rect text = engine::WorldRect(*mini->About->Find("Text"));
  EXPECT_LE(text.y + text.h, about.y + about.h) << "the explanation's text is inside its bubble";
  EXPECT_GT(text.h, theme.captionSize * 2) << "it wraps";
}

}  // namespace
}  // namespace lumora::test
