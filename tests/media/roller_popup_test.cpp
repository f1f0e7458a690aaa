/*
 * Exercises the swipeable picture roller and the full-screen popup built around one, on the
 * fixture's manual clock and 720 by 1280 canvas. Roller tests fill it with InitImages and then
 * imitate a finger with StartDrag and Continue, checking the current index, the dots and which
 * video plays. Popup tests pass a MediaPopupData to the static MediaPopup::Show and follow the
 * countdown, the close callback and the advert button. InitImages must come before any drag or
 * tap, since those act on the items it creates.
 */
#include <gtest/gtest.h>

#include "core/scene_links.h"
#include "media/image_loader.h"
#include "media/image_roller.h"
#include "media/media_popup.h"
#include "media/video_loader.h"
#include "tests/media/media_fixture.h"

namespace lumora::test {
namespace {

class RollerTest : public MediaFixture {
 protected:
  RollerTest() {
    roller = &BuildImageRoller(scene.Root(), "Roller", engine::RectTransform::Fill(0, 0, 0, 600), 720,
                               ui::DefaultTheme());
    // Turned on before any InitImages call, because Desc() reads the caption inside each item.
    roller->ShowDesc = true;
    Frames();
  }
  // Needs an item with a Desc node: a bad index throws from at(), but a missing node is not
  // checked for.
  std::string Desc(int i) {
    auto* n = roller->AllItems.at(i)->GetNode().Find("Desc");
    return n->GetComponent<engine::Label>()->GetText();
  }
  ImageRollerController* roller = nullptr;
};

TEST_F(RollerTest, OneUrlMakesOneItemWithoutDots) {
  roller->InitImages({"http://h/a.png"}, {}, 0, true, false);
  EXPECT_EQ(roller->AllItems.size(), 1u);
  EXPECT_TRUE(roller->AllDots.empty());
  EXPECT_EQ(roller->TargetPosition(), 0);
}

TEST_F(RollerTest, MissingDescriptionsAreEmpty) {
  roller->InitImages({"http://h/a.png", "http://h/b.png", "http://h/c.png"}, {"one", "two"}, 0, true, false);
  ASSERT_EQ(roller->AllItems.size(), 3u);
  EXPECT_EQ(roller->AllDots.size(), 3u);
  EXPECT_EQ(Desc(0), "one");
  EXPECT_EQ(Desc(1), "two");
  EXPECT_EQ(Desc(2), "");
  // The scroll position runs from 0 to 1 across the items, so three of them lie 1 / (3 - 1) = 0.5
  // apart.
  EXPECT_FLOAT_EQ(roller->step, 0.5f);
  // Each item is 720 wide with a gap of 30, and no gap follows the last one: 750 * 3 - 30 = 2220.
  EXPECT_FLOAT_EQ(roller->RollerConteiner->Rect().sizeDelta.x, (30 + 720) * 3 - 30);
}

TEST_F(RollerTest, EmptyListChangesNothing) {
  roller->InitImages({"http://h/a.png", "http://h/b.png"}, {}, 1, true, false);
  // An empty list must be turned away before anything is cleared. The start index 0 passed with it
  // is ignored too, so item 1 stays current.
  roller->InitImages({}, {}, 0, true, false);
  EXPECT_EQ(roller->AllItems.size(), 2u);
  EXPECT_EQ(roller->curBnr, 1);
}

struct SwipeCase {
  const char* name;
  int start;
  float dx;  // pointer movement; 5 % of the 720-wide canvas is 36
  int expected;
};

class SwipeTest : public RollerTest, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(SwipeTest, FivePercentRule) {
  roller->InitImages({"http://h/a.png", "http://h/b.png", "http://h/c.png"}, {}, GetParam().start, true,
                     false);
  roller->StartDrag(300);
  // Takes the pointer's end position, not a distance. With dx -37 the drag goes from 300 to 263,
  // and 37 is over the limit of 36, so the roller moves on. With -36 it stays.
  roller->Continue(300 + GetParam().dx);
  EXPECT_EQ(roller->curBnr, GetParam().expected);
  Seconds(0.25);
  // The target is the item's index times the 0.5 step, so item 2 rests at 1.0. The tolerance
  // allows for a slide that is still settling after 0.25 s.
  EXPECT_NEAR(roller->scroll->HorizontalNormalizedPosition(), 0.5f * float(GetParam().expected), 0.02);
  auto* dot = roller->AllDots.at(GetParam().expected)->GetComponent<engine::Image>();
  EXPECT_EQ(dot->GetColor().r, roller->ActiveColor.r);
}

INSTANTIATE_TEST_SUITE_P(Swipes, SwipeTest,
                         ::testing::Values(SwipeCase{"LeftGoesToNext", 1, -100, 2},
                                           SwipeCase{"RightGoesToPrevious", 1, 100, 0},
                                           SwipeCase{"ExactlyFivePercentStays", 1, -36, 1},
                                           SwipeCase{"JustOverFivePercentMoves", 1, -37, 2},
                                           SwipeCase{"RightOnFirstStays", 0, 200, 0},
                                           SwipeCase{"LeftOnLastStays", 2, -200, 2}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(RollerTest, ChangingItemStopsVideosAndStartsTheNewOne) {
  roller->InitImages({"/nonexistent/a.mp4", "/nonexistent/b.mp4"}, {}, 0, true, false);
  Seconds(0.6);  // the current item starts after 0.5 s
  VideoLoader* first = roller->AllItems[0]->Video;
  VideoLoader* second = roller->AllItems[1]->Video;
  ASSERT_TRUE(first && second);
  // The item's Video is the view, and the view's own Video is non-null only while it is playing or
  // trying to, even for a file that does not exist.
  EXPECT_NE(first->Video, nullptr) << "playing";
  EXPECT_EQ(second->Video, nullptr);
  roller->StartDrag(400);
  // A move of 200 to the left is far over the limit of 36. The switch is checked without another
  // frame, so the old video must stop and the new one start inside this call.
  roller->Continue(200);
  EXPECT_EQ(first->Video, nullptr) << "stopped";
  EXPECT_NE(second->Video, nullptr) << "started";
  EXPECT_EQ(second->Attempts(), 1);
}

TEST_F(RollerTest, AShortDragBeforeTheFirstVideoStartsLeavesItToStart) {
  roller->InitImages({"/nonexistent/a.mp4", "/nonexistent/b.mp4"}, {}, 0, true, false);
  Seconds(0.2);
  roller->StartDrag(400);
  // Ten pixels is under the limit, so the item does not change, and the start still pending from
  // InitImages must survive the drag.
  roller->Continue(390);  // stays on the first item
  Seconds(0.4);
  VideoLoader* first = roller->AllItems[0]->Video;
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->Video, nullptr) << "the first video started after all";
  // Exactly one attempt: the end of the drag must not start the video in addition to the delayed
  // start.
  EXPECT_EQ(first->Attempts(), 1);
}

TEST_F(RollerTest, TapOpensTheMediaPopupOnTheCurrentItem) {
  auto& popup = BuildMediaPopup(scene.Root(), ui::DefaultTheme());
  Frames();
  roller->InitImages({"http://h/a.png", "http://h/b.png"}, {"A", "B"}, 1, true, false);
  roller->OnClick();
  ASSERT_TRUE(popup.IsShown());
  EXPECT_EQ(popup.Data().url, (std::vector<std::string>{"http://h/a.png", "http://h/b.png"}));
  EXPECT_EQ(popup.Data().stratIndex, 1);
  // The popup has a roller of its own, which must open on the item that was tapped and not on the
  // first.
  EXPECT_EQ(popup.roller->curBnr, 1);
}

class MediaPopupTest : public MediaFixture {
 protected:
  MediaPopupTest() {
    popup = &BuildMediaPopup(scene.Root(), ui::DefaultTheme());
    // Listeners are attached before any Show, because without a reward time the completion event
    // is raised inside Show itself.
    popup->OnAdTimerComplete.Listen([this] { ++completed; });
    popup->OnAdTimerStart.Listen([this] { ++started; });
    Frames();
  }
  // The reward is a time in seconds. Each close appends its flag to closes, so a test can check
  // both the value and how often the callback ran.
  MediaPopupData Data(float reward, std::string link = "", std::string page = "link") {
    return MediaPopupData({"http://h/ad.png"}, {""}, 0, [this](bool done) { closes.push_back(done); }, reward,
                          std::move(link), std::move(page), {});
  }
  std::string TimerText() { return popup->closeTimer->TimerText->GetText(); }
  bool TimerShown() { return popup->closeTimer->GetNode().ActiveSelf(); }

  MediaPopup* popup = nullptr;
  int completed = 0, started = 0;
  std::vector<bool> closes;
};

TEST_F(MediaPopupTest, CountdownRunsASecondApartThenHides) {
  MediaPopup::Show(Data(5));
  ASSERT_TRUE(popup->IsShown());
  EXPECT_EQ(started, 1);
  std::vector<std::string> seen{TimerText()};
  for (int i = 0; i < 4; ++i) {
    Seconds(1.0);
    seen.push_back(TimerText());
  }
  Seconds(1.0);
  EXPECT_EQ(completed, 0);
  // The count has taken five seconds, yet completion is reported only together with the "0", a
  // frame later. Checking completed on both sides pins down that order.
  Frames(2);  // "0" comes one frame after the last second
  seen.push_back(TimerText());
  EXPECT_EQ(seen, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(TimerShown());
  popup->ClickClose();
  // The flag depends on the timer being gone, not on the count having ended: completed is already
  // 1 here and the close still reports false.
  EXPECT_EQ(closes, std::vector<bool>{false}) << "closed while the countdown shows";

  MediaPopup::Show(Data(5));
  EXPECT_EQ(TimerText(), "5") << "a fresh countdown after a close";
  // Five seconds of counting and one more showing "0", with 0.1 s to spare for the extra frames.
  Seconds(6.1);
  EXPECT_FALSE(TimerShown()) << "hidden a second after 0";
  EXPECT_EQ(completed, 2);
  popup->ClickClose();
  EXPECT_EQ(closes, (std::vector<bool>{false, true}));
  EXPECT_FALSE(popup->IsShown());
}

TEST_F(MediaPopupTest, NoRewardTimeCompletesAtOnce) {
  MediaPopup::Show(Data(0));
  // Completion comes without a start event, and since no timer is shown, closing at once already
  // reports true.
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(started, 0);
  EXPECT_FALSE(TimerShown());
  popup->ClickClose();
  EXPECT_EQ(closes, std::vector<bool>{true});
}

TEST_F(MediaPopupTest, RewardTimeIsRoundedForShowAndTruncatedForTheCount) {
  MediaPopup::Show(Data(2.5f));
  // Rounding halves upwards would show "3" here. The count itself starts from 2.5 cut to 2, so one
  // second later it reads "1".
  EXPECT_EQ(TimerText(), "2") << "halves to even";
  Seconds(1.0);
  EXPECT_EQ(TimerText(), "1");
}

struct AdButtonCase {
  const char* name;
  const char* page;
  const char* link;
  bool shown;
  const char* opened;   // URL handed to the browser
  const char* clicked;  // page handed to the click callback
};

class AdButtonTest : public MediaPopupTest, public ::testing::WithParamInterface<AdButtonCase> {};

TEST_P(AdButtonTest, ShownAndActsByPage) {
  std::string opened, clicked;
  auto& links = scene.Root().CreateChild("Services").AddComponent<SceneLinks>();
  links.Keep(links.openUrl.Provide([&](const std::string& u) {
    opened = u;
    return true;
  }));
  MediaPopupData d = Data(0, GetParam().link, GetParam().page);
  // Keeps only the page. The table expects it to stay empty for links, which go to the browser
  // instead.
  d.clickCallback = [&](const std::string& page, const std::string&) { clicked = page; };
  MediaPopup::Show(std::move(d));
  EXPECT_EQ(popup->adButton->ActiveSelf(), GetParam().shown);
  // Called even when the button is hidden, so LinkWithoutAddress also proves that an empty address
  // opens nothing.
  popup->OpenAdLink();
  EXPECT_EQ(opened, GetParam().opened);
  EXPECT_EQ(clicked, GetParam().clicked);
}

INSTANTIATE_TEST_SUITE_P(Pages, AdButtonTest,
                         ::testing::Values(AdButtonCase{"LinkWithoutAddress", "link", "", false, "", ""},
                                           AdButtonCase{"LinkOpensBrowser", "link", "https://ad.example/x",
                                                        true, "https://ad.example/x", ""},
                                           AdButtonCase{"OtherPageCallsBack", "play", "42", true, "",
                                                        "play"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(MediaPopupTest, OpaqueOverTheWholeScreenWithTheControlsApart) {
  MediaPopupData d = Data(5, "https://ad.example/x");
  d.url = {"http://h/a.mp4", "http://h/b.png"};
  d.desc = {"Первое", "Второе"};
  MediaPopup::Show(std::move(d));
  Frames(2);
  // Reads a laid-out rectangle, so it is used only after the frames above. The path must exist, as
  // the result of Find is dereferenced.
  auto rect = [this](const std::string& path) { return engine::WorldRect(*popup->GetNode().Find(path)); };
  // Nothing of the page reads through, and a video's item fills the screen.
  EXPECT_EQ(popup->GetNode().GetComponent<engine::Image>()->GetColor().a, 255);
  const engine::Rect screen{0, 0, 720, 1280};
  EXPECT_EQ(rect("Roller"), screen);
  EXPECT_EQ(engine::WorldRect(popup->roller->AllItems[0]->GetNode()), screen);
  // The items take no taps here, and are not dimmed for it.
  auto* picture = popup->roller->AllItems[1]->GetNode().GetComponent<engine::Image>();
  EXPECT_FALSE(popup->roller->AllItems[1]->GetNode().GetComponent<engine::Button>()->IsInteractable());
  // A button that takes no taps may tint its picture as disabled. Equal alphas show that no such
  // dimming reaches this one.
  EXPECT_EQ(picture->EffectiveColor().a, picture->GetColor().a);
  const engine::Rect timer = rect("Timer"), close = rect("CloseBtn"), ad = rect("AdBtn"),
                     dots = rect("Roller/Dots");
  EXPECT_LT(timer.x + timer.w, close.x);
  EXPECT_NEAR(close.x + close.w, 720 - ui::DefaultTheme().padding, 0.01f);
  EXPECT_FLOAT_EQ(timer.y, close.y);
  // From the bottom: the caption, the dots, the advert's button, none over another.
  const engine::Rect desc = engine::WorldRect(*popup->roller->AllItems[0]->GetNode().Find("Desc"));
  // y grows downwards, so each part must end at or above the top of the part below it. Touching
  // edges are allowed.
  EXPECT_LE(dots.y + dots.h, desc.y);
  EXPECT_LE(ad.y + ad.h, dots.y);
}

TEST_F(MediaPopupTest, ShowWithoutPopupDoesNothing) {
  // The fixture's popup pointer is dead after the next frame, so the rest of the test goes through
  // the static calls only.
  popup->GetNode().Destroy();
  Frames();
  EXPECT_EQ(MediaPopup::Instance(), nullptr);
  MediaPopup::Show(Data(3));  // no crash, nothing to show
}

}  // namespace
}  // namespace lumora::test
