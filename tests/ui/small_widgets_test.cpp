/*
 * Tests the small widgets, the state machine and the bottom, top and side menus on nodes made
 * inside each test. WidgetFixture brings the scene, a manual clock, the event system and two
 * counted sound sources. A typical test adds a component, runs Frames() so that start-up code and
 * the layout pass happen, drives the widget with a tap or a direct call, and compares the events
 * it raised with an expected list or count. Time moves through Frames() alone, so delays can be
 * checked to a tenth of a second.
 */
#include "ui/small_widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_data.h"
#include "tests/ui/widget_fixture.h"
#include "ui/buttons.h"
#include "ui/menus.h"
#include "ui/state_machine.h"

namespace lumora::test {
namespace {

// Adds a helper for a node that can be tapped; the scene itself is ready once the base constructor
// has run.
class SmallWidgetsTest : public WidgetFixture {
 protected:
  // The inset of 100 on each side gives the button an area inside the canvas. The layout pass is a
  // late hook of the frame, so callers run Frames() before they tap the node.
  engine::Button& ButtonNode(const std::string& name) {
    auto& n = scene.Root().CreateChild(name);
    n.Rect() = engine::RectTransform::Fill(100, 100, 100, 100);
    n.AddComponent<engine::Image>();
    return n.AddComponent<engine::Button>();
  }
};

TEST_F(SmallWidgetsTest, PlaySoundPlaysTheSourceOfThatNameOnly) {
  SoundsController::PlaySound("tick");
  // Neither an unknown name nor an empty one may fall back to another source: one tick and no tap
  // is the whole count.
  SoundsController::PlaySound("no such sound");
  SoundsController::PlaySound("");
  EXPECT_EQ(Ticks(), 1);
  EXPECT_EQ(Taps(), 0);
}

TEST_F(SmallWidgetsTest, TheFirstSourceOfANameWins) {
  auto& later = scene.Root().CreateChild("tick").AddComponent<SoundSource>();
  // Collect() is called once the second source exists, so that the duplicate is there to be found;
  // the play must still go to the fixture's own source, which Ticks() counts.
  scene.Root().Find("Sounds")->GetComponent<SoundsController>()->Collect();
  SoundsController::PlaySound("tick");
  EXPECT_EQ(Ticks(), 1);
  EXPECT_EQ(later.PlayCount(), 0);
}

struct ReplaceCase {
  // Becomes the test's name suffix, so GoogleTest needs it unique and made of plain letters and
  // digits.
  const char* name;
  const char* text;
  const char* expected;
};

class TextReplacerCases : public WidgetFixture, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(TextReplacerCases, ComparesWithoutLetterCase) {
  auto& n = scene.Root().CreateChild("Label");
  auto& label = n.AddComponent<engine::Label>(GetParam().text);
  auto& r = n.AddComponent<TextReplacer>();
  // "ДА" matches the first pair whatever its case and becomes "Yes", which the third pair then
  // turns into "Да!". "Дальше" begins with "да" and still stays as it is, so a pair has to match
  // the whole text.
  r.pairs = {{"да", "Yes"}, {"нет", "No"}, {"Yes", "Да!"}};
  Frames();  // runs on start
  EXPECT_EQ(label.GetText(), GetParam().expected);
}

// Pairs apply in order, so a replaced text can match a later pair.
INSTANTIATE_TEST_SUITE_P(Cases, TextReplacerCases,
                         ::testing::Values(ReplaceCase{"UpperCyrillic", "ДА", "Да!"},
                                           ReplaceCase{"Mixed", "нЕт", "No"},
                                           ReplaceCase{"NoMatch", "Дальше", "Дальше"},
                                           ReplaceCase{"Empty", "", ""}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(SmallWidgetsTest, ButtonFeedbackTapsOnlyWhileEnabledAndWanted) {
  auto& b = ButtonNode("Btn");
  auto& fb = b.GetNode().AddComponent<ButtonFeedbackUI>();
  Frames();
  ASSERT_TRUE(events.Tap(b.GetNode()));
  EXPECT_EQ(Taps(), 1);
  fb.needSoundFeedback = false;
  // The tap is still delivered and returns true; the flag silences the sound and leaves the press
  // alone.
  ASSERT_TRUE(events.Tap(b.GetNode()));
  EXPECT_EQ(Taps(), 1);
  // The flag is put back first, so the silence that follows can come from nothing but the disabled
  // component.
  fb.needSoundFeedback = true;
  fb.SetEnabled(false);
  ASSERT_TRUE(events.Tap(b.GetNode()));
  EXPECT_EQ(Taps(), 1);
}

TEST_F(SmallWidgetsTest, ButtonEventReportsItsOwnObject) {
  auto& b = ButtonNode("Btn");
  auto& be = b.GetNode().AddComponent<ButtonEvent>();
  std::vector<std::string> seen;
  be.OnClickAction.Listen([&](engine::Node* n) { seen.push_back("click " + n->Name()); });
  be.OnPress.Listen([&] { seen.push_back("press"); });
  be.OnReleaseOutside.Listen([&] { seen.push_back("release"); });
  Frames();
  ASSERT_TRUE(events.Tap(b.GetNode()));
  // One tap gives press, release and click in this order. OnReleaseOutside is raised here though
  // the tap ends on the button.
  EXPECT_EQ(seen, (std::vector<std::string>{"press", "release", "click Btn"}));
}

TEST_F(SmallWidgetsTest, ButtonWithParameterNeedsAValue) {
  auto& b = ButtonNode("Btn");
  auto& bp = b.GetNode().AddComponent<ButtonWithParameter>();
  std::vector<std::string> got;
  bp.onClick.Listen([&](std::string v) { got.push_back(v); });
  Frames();
  // Value has not been set yet, so this tap must raise nothing; the single "42" comes from the
  // second one.
  ASSERT_TRUE(events.Tap(b.GetNode()));
  bp.Value = "42";
  ASSERT_TRUE(events.Tap(b.GetNode()));
  EXPECT_EQ(got, std::vector<std::string>{"42"});
}

TEST_F(SmallWidgetsTest, DelayedSceneEventWaitsItsDelay) {
  auto& e = scene.Root().CreateChild("Delayed").AddComponent<DelayedSceneEvent>();
  e.delay = 2;
  e.doOnStart = true;
  int fired = 0;
  e.OnEvent.Listen([&] { ++fired; });
  Frames();
  // The frame before this one starts the wait. After 1.9 s the 2 s are not over; 0.2 s more makes
  // 2.1 and the event fires.
  Frames(1, 1.9);
  EXPECT_EQ(fired, 0);
  Frames(1, 0.2);
  EXPECT_EQ(fired, 1);
  // The event can be raised again by hand after it has fired on start; a single frame of 2.1 s
  // covers the whole delay.
  e.DoEvent();
  Frames(1, 2.1);
  EXPECT_EQ(fired, 2);
}

TEST_F(SmallWidgetsTest, ScrollSpeedUpOnlyAboveTheThreshold) {
  auto& view = scene.Root().CreateChild("View");
  auto& content = view.CreateChild("Content");
  auto& scroll = view.AddComponent<engine::ScrollRect>();
  scroll.SetContent(&content);
  auto& mod = view.AddComponent<ScrollSpeedModifire>();
  scroll.SetVelocity({300, 900});
  mod.SpeedUp();
  EXPECT_EQ(scroll.Velocity(), (engine::Vec2{300, 900}));
  // Without a change of axis the modifier looks at Y, and by size, not sign: 900 stays under the
  // limit of 1000, -1200 passes it. Both components are then doubled, so X goes from 300 to 600 as
  // well.
  scroll.SetVelocity({300, -1200});
  mod.SpeedUp();
  EXPECT_EQ(scroll.Velocity(), (engine::Vec2{600, -2400}));
  mod.axis = 1;  // X now: 600 is below 1000
  mod.SpeedUp();
  EXPECT_EQ(scroll.Velocity(), (engine::Vec2{600, -2400}));
}

TEST_F(SmallWidgetsTest, ScreenOutDisablerStopsDrawingOffScreen) {
  auto& item = scene.Root().CreateChild("Item");
  item.Rect().sizeDelta = {100, 100};
  auto& label = item.CreateChild("L").AddComponent<engine::Label>("x");
  auto& hidden = item.CreateChild("Hidden");
  auto& image = hidden.AddComponent<engine::Image>();
  hidden.SetActive(false);
  // The targets are counted right after the component is added, before a frame has run, so the
  // children have to exist by then.
  auto& d = item.AddComponent<ScreenOutDisabler>();
  EXPECT_EQ(d.targets.size(), 2u);  // inactive ones too
  Frames();
  EXPECT_TRUE(label.Enabled());
  item.Rect().anchoredPosition = {0, 640 + 201};  // centre past half the canvas plus the margin
  Frames();
  EXPECT_FALSE(label.Enabled());
  EXPECT_FALSE(image.Enabled());
  // 790 from the centre the other way is off the canvas but inside the margin, so drawing comes
  // back. Together with the 841 above, this holds the margin between 150 and 201.
  item.Rect().anchoredPosition = {0, -(640 + 150)};
  Frames();
  EXPECT_TRUE(label.Enabled());
}

TEST_F(SmallWidgetsTest, RandomSpritePicksOneOfItsPictures) {
  std::vector<int> seen(3, 0);
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    auto& n = scene.Root().CreateChild("R" + std::to_string(seed));
    // Kept inactive while the pictures and the seed are filled in: the choice is made as the node
    // becomes active, with no frame in between.
    n.SetActive(false);
    n.AddComponent<engine::Image>();
    auto& r = n.AddComponent<RandomSprite>();
    r.sprites = {{11, {}}, {12, {}}, {13, {}}};
    r.seed = seed;
    n.SetActive(true);
    ASSERT_GE(r.ChosenIndex(), 0);
    EXPECT_EQ(n.GetComponent<engine::Image>()->Texture(), 11u + static_cast<unsigned>(r.ChosenIndex()));
    ++seen[static_cast<size_t>(r.ChosenIndex())];
  }
  // Sixty seeds over three pictures average 20 each; asking for more than 5 allows uneven draws
  // but catches a picture that is hardly ever chosen.
  for (int count : seen) EXPECT_GT(count, 5);
}

TEST_F(SmallWidgetsTest, Welcome2OpensTheWaitingPlay) {
  auto& w = scene.Root().CreateChild("Welcome").AddComponent<Welcome2>();
  std::string opened;
  w.OnOpenPlay.Listen([&](std::string id) { opened = id; });
  std::string waiting = "77";
  // Captures the string by reference, so clearing it below changes what the widget is told on the
  // next call.
  w.waitingForOpenPlayID = [&] { return waiting; };
  w.CheckPlayAndClose();
  EXPECT_EQ(opened, "77");
  waiting.clear();
  opened.clear();
  w.CheckPlayAndClose();  // no hub here: nothing to show, nothing raised
  EXPECT_EQ(opened, "");
}

// ---------------------------------------------------------------- state machine

class StateMachineTest : public WidgetFixture {
 protected:
  // The states are added in the order the tests rely on: "first" is the one ActivateFirstState()
  // opens, and hides are logged in this order too. The base class did its work in the constructor,
  // so there is no base SetUp to call.
  void SetUp() override {
    auto& root = scene.Root().CreateChild("Hints");
    machine = &root.AddComponent<StateMachine>();
    for (const char* id : {"first", "menu_btn", "join"}) {
      machine->AddState(id, root.CreateChild(id));
    }
    for (auto& u : machine->units) {
      // Copied so that the listeners carry the id by value.
      std::string id = u.stateId;
      u.OnShow.Listen([this, id] { log.push_back("show " + id); });
      u.OnHide.Listen([this, id] { log.push_back("hide " + id); });
    }
  }
  StateMachine* machine = nullptr;
  std::vector<std::string> log;
};

TEST_F(StateMachineTest, ActivatingOneHidesTheOthersAndOnlyActiveOnesReportHiding) {
  // The three nodes start active, so the first activation reports two hides; later ones report
  // just the state that was showing.
  machine->ActivateState("join");
  EXPECT_EQ(log, (std::vector<std::string>{"hide first", "hide menu_btn", "show join"}));
  EXPECT_EQ(machine->ActiveStateId(), "join");
  log.clear();
  machine->ActivateState("menu_btn");
  EXPECT_EQ(log, (std::vector<std::string>{"hide join", "show menu_btn"}));
  log.clear();
  machine->ActivateFirstState();
  EXPECT_EQ(log, (std::vector<std::string>{"hide menu_btn", "show first"}));
  log.clear();
  // An id that matches no state still hides the active one, and leaves the machine with an empty
  // active id.
  machine->ActivateState("unknown");
  EXPECT_EQ(log, (std::vector<std::string>{"hide first"}));
  EXPECT_EQ(machine->ActiveStateId(), "");
}

TEST_F(StateMachineTest, ShowingAnActiveStateReportsItAgain) {
  machine->ActivateFirstState();
  log.clear();
  machine->ActivateState("first");
  // No hide comes before it: asking for the state already showing neither closes it first nor
  // skips the report.
  EXPECT_EQ(log, (std::vector<std::string>{"show first"}));
}

// ---------------------------------------------------------------- menus

TEST_F(SmallWidgetsTest, BottomMenuMarksTheChosenItem) {
  auto& menu = scene.Root().CreateChild("Bottom").AddComponent<BottomMenuController>();
  std::vector<int> clicks;
  for (int i = 0; i < 3; ++i) {
    menu.items.push_back({});
    menu.items.back().body = &menu.GetNode().CreateChild("Item" + std::to_string(i));
    menu.items.back().OnClick.Listen([&clicks, i] { clicks.push_back(i); });
  }
  // One item gets a CanvasGroup and the others do not, so both ways of dimming are covered: the
  // group's alpha where there is one, the node's own opacity elsewhere.
  menu.items[2].body->AddComponent<engine::CanvasGroup>();
  menu.OnItemClick(2);
  EXPECT_EQ(menu.items[2].body->GetComponent<engine::CanvasGroup>()->Alpha(), 1.0f);
  EXPECT_FLOAT_EQ(menu.items[0].body->Opacity(), 0.6f);
  menu.OnItemClick(0);
  EXPECT_FLOAT_EQ(menu.items[0].body->Opacity(), 1.0f);
  EXPECT_FLOAT_EQ(menu.items[2].body->GetComponent<engine::CanvasGroup>()->Alpha(), 0.6f);
  menu.OnItemClick(7);  // ignored
  // Dims the chosen item without raising a click, which is why the list of clicks ends at 2 and 0.
  menu.UncheckAllButtons();
  EXPECT_FLOAT_EQ(menu.items[0].body->Opacity(), 0.6f);
  EXPECT_EQ(clicks, (std::vector<int>{2, 0}));
}

TEST_F(SmallWidgetsTest, TopPanelButtonsAndLiveIndicator) {
  auto& top = scene.Root().CreateChild("Top").AddComponent<TopPanelController>();
  top.LiveStream = &top.GetNode().CreateChild("Live");
  int menuBtn = 0, backBtn = 0;
  top.OnShowMenuBtn.Listen([&] { ++menuBtn; });
  top.OnShowBackBtn.Listen([&] { ++backBtn; });
  // An id of "0" counts as no stream, so the live marker stays hidden; "15" below brings it up.
  AppData::StreamId = "0";
  top.CheckBtn(true);
  EXPECT_EQ(menuBtn, 1);
  EXPECT_EQ(backBtn, 0);
  EXPECT_FALSE(top.LiveStream->ActiveSelf());
  AppData::StreamId = "15";
  top.backTimesCountrer = 8;  // past the limit: reset, and both buttons are told
  top.CheckBtn(false);
  EXPECT_EQ(top.backTimesCountrer, 0);
  EXPECT_EQ(menuBtn, 2);
  EXPECT_EQ(backBtn, 1);
  EXPECT_TRUE(top.LiveStream->ActiveSelf());
  std::string opened, refreshed;
  top.OnOpenStream.Listen([&](std::string id) { opened = id; });
  top.OnRefreshStream.Listen([&](std::string id) { refreshed = id; });
  top.OpenStream();
  EXPECT_EQ(opened, "15");
  EXPECT_EQ(refreshed, "");
  // The id is static and would otherwise carry a running stream into the tests that follow.
  AppData::StreamId.clear();
}

TEST_F(SmallWidgetsTest, StoreItemPressesAreCounted) {
  auto& side = scene.Root().CreateChild("Side").AddComponent<SideMenuController>();
  side.OrrinSoreClicked();
  side.OrrinSoreClicked();
  // The count is kept in the preferences, which the fixture makes anew for each test, so it starts
  // from 0.
  EXPECT_EQ(prefs->GetInt("orrinstoreopen", 0), 2);
}

}  // namespace
}  // namespace lumora::test
