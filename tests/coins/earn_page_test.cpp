// The earn page: the back end's wait counted down, the advert shown and its reward claimed, and
// what happens when no advert comes or one is closed early.
#include <gtest/gtest.h>

#include "coins/get_ad_for_earn_request.h"
#include "core/premium_controller.h"
#include "core/user_data.h"
#include "engine/ui/label.h"
#include "tests/coins/coins_fixture.h"

namespace lumora {
namespace {

using Fill = test::FakeAdNetwork::Fill;
using Outcome = test::FakeAdNetwork::Outcome;

// Builds the page by hand with just the nodes these tests look at. No views are set to wait for
// loaded data here; EarnPageLoadTest adds those.
class EarnPageTest : public test::CoinsFixture {
 protected:
  void SetUp() override {
    CoinsFixture::SetUp();
    // These are static and outlive a test, so they are set again for each one. 50 and 21 need
    // different Russian forms of "coin".
    PremiumController::RewardForFriend = 50;
    PremiumController::DailyReward = 21;
    auto& node = scene->Root().CreateChild("Earn");
    page = &node.AddComponent<GetAdForEarnRequest>();
    page->needPreloder = false;
    page->timerText = &node.CreateChild("TimerText").AddComponent<engine::Label>();
    page->timerBack = &node.CreateChild("TimerBack");
    page->loader = &node.CreateChild("Loader");
    page->noAdsFound = &node.CreateChild("NoAds");
    page->noPremiumBlock = &node.CreateChild("NoPremium");
    page->rewardForFriendText = &node.CreateChild("Friend").AddComponent<engine::Label>();
    page->dailyRewardText = &node.CreateChild("Daily").AddComponent<engine::Label>();
    page->CoinsPopupImage = "coins.png";
  }
  // Opens the page and answers its get_ad_for_earn with the wait.
  void Open(int wait) {
    // Init sends the advert question directly, while the page's own Open first loads the user's
    // record and the premium status.
    page->Init();
    auto i = Only();
    EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::get_ad_for_earn));
    EXPECT_TRUE(IsGet(i));
    Ok(i, R"({"show_ads":"1","allow_register_after":)" + std::to_string(wait) + "}");
  }
  // Looks at the node's own switch only, whatever its parents are set to.
  bool Visible(engine::Node* n) const { return n->ActiveSelf(); }
  std::string Timer() const { return page->timerText->GetText(); }
  size_t Sent(OpCode op) const {
    size_t n = 0;
    // Goes through the whole log, answered requests included, so the result is a total since the
    // test began.
    for (size_t i = 0; i < http.sent.size(); ++i)
      if (Wire(i) == OpCodeIndex(op)) ++n;
    return n;
  }

  GetAdForEarnRequest* page = nullptr;
};

struct TimerCase {
  const char* name;
  int wait;
  const char* shown;        // right after the reply
  const char* secondLater;  // one second on
};

class EarnPageTimer : public EarnPageTest, public ::testing::WithParamInterface<TimerCase> {};

// The first text is there as soon as the reply is handled, with no frame in between; the second
// proves that the count moves once per second.
TEST_P(EarnPageTimer, CountsDownTheBackEndsWait) {
  const auto& c = GetParam();
  Open(c.wait);
  EXPECT_EQ(Timer(), c.shown);
  EXPECT_TRUE(Visible(page->timerBack));
  EXPECT_FALSE(Visible(page->loader));
  Wait(1.0);
  EXPECT_EQ(Timer(), c.secondLater);
}

// Below 60 s the text is in seconds, from 60 s it is MM:SS and from 3600 s HH:MM:SS; 3700 is 1 h,
// 1 min and 40 s, hence 01:01:40. Hours do not wrap at a day: 360000 / 3600 = 100. The cases at 60
// and 360000 also step across a change of width or format.
INSTANTIATE_TEST_SUITE_P(
    Waits, EarnPageTimer,
    ::testing::Values(TimerCase{"Seconds59", 59, "Реклама будет доступна через 59 cек.",
                                "Реклама будет доступна через 58 cек."},
                      TimerCase{"MinutesAndSeconds75", 75, "Реклама будет доступна через 01:15",
                                "Реклама будет доступна через 01:14"},
                      TimerCase{"ExactlyOneMinute", 60, "Реклама будет доступна через 01:00",
                                "Реклама будет доступна через 59 cек."},
                      TimerCase{"Hours3700", 3700, "Реклама будет доступна через 01:01:40",
                                "Реклама будет доступна через 01:01:39"},
                      TimerCase{"ThirteenHours46800", 46800, "Реклама будет доступна через 13:00:00",
                                "Реклама будет доступна через 12:59:59"},
                      TimerCase{"HoursPastADay", 360000, "Реклама будет доступна через 100:00:00",
                                "Реклама будет доступна через 99:59:59"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// No reply is given here, so this is the state while the back end is still being asked: busy
// indicator on, timer and "no adverts" off.
TEST_F(EarnPageTest, OpeningShowsTheRewardsAndTheBusyIndicator) {
  page->Init();
  EXPECT_EQ(page->rewardForFriendText->GetText(), "50 монет за регистрацию друга по твоей ссылке");
  EXPECT_EQ(page->dailyRewardText->GetText(), "Каждый день дарим 21 монета");
  EXPECT_TRUE(Visible(page->noPremiumBlock));
  EXPECT_TRUE(Visible(page->loader));
  EXPECT_FALSE(Visible(page->timerBack));
  EXPECT_FALSE(Visible(page->noAdsFound));
  EXPECT_EQ(Sent(OpCode::get_ad_for_earn), 1u);
}

TEST_F(EarnPageTest, TheCountdownEndsWithTheAdvertReady) {
  Open(2);
  // Slightly over two seconds, so that the last step of the countdown has surely run. The text
  // ends up empty rather than at zero.
  Wait(2.05);
  EXPECT_EQ(Timer(), "");
  EXPECT_FALSE(Visible(page->timerBack));
  EXPECT_FALSE(Visible(page->loader));
  EXPECT_FALSE(Visible(page->noAdsFound));
  EXPECT_FALSE(page->CountdownRunning());
}

TEST_F(EarnPageTest, NoWaitAndAnAdvertLoadedHidesTheIndicatorAtOnce) {
  Open(0);
  EXPECT_FALSE(Visible(page->loader));
  EXPECT_FALSE(Visible(page->noAdsFound));
}

TEST_F(EarnPageTest, NoWaitWhileTheAdvertLoadsWaitsForIt) {
  // Set before Open, so the page finds a load under way instead of an advert it can show.
  network.fill = Fill::Pending;
  Open(0);
  EXPECT_TRUE(Visible(page->loader));
  Wait(2.0);
  EXPECT_TRUE(Visible(page->loader));
  network.CompleteLoad();
  // The page gets up to a second to notice the finished load; the indicator had no time limit to
  // hit yet, as only two of the five seconds had passed.
  Wait(1.0);
  EXPECT_FALSE(Visible(page->loader));
  EXPECT_FALSE(Visible(page->noAdsFound));
}

TEST_F(EarnPageTest, NoAdvertAtAllSaysSoAfterFiveSeconds) {
  network.fill = Fill::NoFill;
  Open(0);
  // 4.9 s and then 5.1 s in total bracket the five-second limit from both sides.
  Wait(4.9);
  EXPECT_TRUE(Visible(page->loader));
  EXPECT_FALSE(Visible(page->noAdsFound));
  Wait(0.2);
  EXPECT_FALSE(Visible(page->loader));
  EXPECT_TRUE(Visible(page->noAdsFound));
}

TEST_F(EarnPageTest, AWatchedAdvertClaimsTheRewardAndStartsTheNextWait) {
  UserData::SetUserBalance(100);
  Open(0);
  page->TryShowAd();
  EXPECT_TRUE(page->adRequested);
  ASSERT_NE(network.OnScreen(), nullptr);
  // Showing the advert claims nothing; the claim goes out only after the network has reported the
  // reward.
  EXPECT_EQ(Sent(OpCode::take_reward_for_ad), 0u);
  network.FinishShow();
  auto i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::take_reward_for_ad));
  EXPECT_TRUE(IsGet(i));
  EXPECT_TRUE(DataOf(i).empty());
  // The reply carries the reward, the new balance (100 + 5 = 105) and the next wait. All three
  // must take effect at once: the popup, the balance and a countdown from 75 s, shown as 01:15.
  Ok(i, R"({"reward":5,"new_coins_value":105,"allow_register_after":75})");

  ASSERT_EQ(shell.popups.size(), 1u);
  const auto& p = shell.popups[0];
  EXPECT_EQ(p.title, "Поздравляем!");
  EXPECT_EQ(p.infoText, "Вам начислено 5 монет.");
  EXPECT_EQ(p.MainBtnTitle, "Забрать приз!");
  EXPECT_EQ(p.ContentImage, "coins.png");
  EXPECT_EQ(p.size, 1200);
  EXPECT_FALSE(p.TwoButtons);
  EXPECT_EQ(UserData::UserBalance(), 105);
  EXPECT_EQ(Timer(), "Реклама будет доступна через 01:15");
}

struct RewardWordCase {
  const char* name;
  int reward;
  const char* text;
};

class EarnPageRewardWord : public EarnPageTest, public ::testing::WithParamInterface<RewardWordCase> {};

TEST_P(EarnPageRewardWord, TheRewardPopupAgreesWithTheAmount) {
  Open(0);
  page->TryShowAd();
  network.FinishShow();
  // The reply leaves out new_coins_value, so the popup's text does not depend on it.
  Ok(Only(), R"({"reward":)" + std::to_string(GetParam().reward) + R"(,"allow_register_after":0})");
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].infoText, GetParam().text);
}

// Russian picks the noun's form by the ending of the number: 1 and 21 take the singular, 3 the
// form for a few, 5 the form for many. 21 is there to tell this rule from a plain comparison with
// 1.
INSTANTIATE_TEST_SUITE_P(Words, EarnPageRewardWord,
                         ::testing::Values(RewardWordCase{"One", 1, "Вам начислено 1 монета."},
                                           RewardWordCase{"Few", 3, "Вам начислено 3 монеты."},
                                           RewardWordCase{"Many", 5, "Вам начислено 5 монет."},
                                           RewardWordCase{"TwentyOne", 21, "Вам начислено 21 монета."}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// An advert closed early calls neither the reward nor the error action, so the page hears nothing.
// Only its own five-second check clears adRequested, which is why the flag still holds at 4.9 s
// and is gone at 5.1 s.
TEST_F(EarnPageTest, AClosedEarlyAdvertClaimsNothingAndTheWatchdogChecksAgain) {
  network.outcome = Outcome::ClosedEarly;
  Open(0);
  page->TryShowAd();
  EXPECT_TRUE(Visible(page->loader));
  network.FinishShow();
  Wait(4.9);
  EXPECT_TRUE(page->adRequested);
  EXPECT_TRUE(Visible(page->loader));
  Wait(0.2);
  EXPECT_FALSE(page->adRequested);
  // The next advert is ready: the button is usable again.
  EXPECT_FALSE(Visible(page->loader));
  EXPECT_EQ(Sent(OpCode::take_reward_for_ad), 0u);
}

TEST_F(EarnPageTest, AnAdvertThatIsNotRewardedCountsDownFromZero) {
  Open(0);
  // Changed after Open, so the advert already loaded is the one that fails, and the request for
  // its replacement finds nothing.
  network.outcome = Outcome::FailToShow;
  network.fill = Fill::NoFill;  // and no further advert comes
  page->TryShowAd();
  // The failure restarts the count from zero, and its first step has already run when TryShowAd
  // returns. The countdown goes on below zero until the page gives up on an advert.
  EXPECT_EQ(page->allowRegisterAfter, -1);
  EXPECT_TRUE(page->CountdownRunning());
  Wait(5.1);
  EXPECT_TRUE(Visible(page->noAdsFound));
  EXPECT_FALSE(Visible(page->loader));
  EXPECT_EQ(Sent(OpCode::take_reward_for_ad), 0u);
}

// A press without a loaded advert starts a wait that looks for one at intervals. The load finishes
// at 1.5 s and nothing is shown at that moment; the advert comes up at a later look, by 2.5 s.
TEST_F(EarnPageTest, TheButtonWaitsForALateAdvertThenShowsIt) {
  network.fill = Fill::Pending;
  Open(0);
  page->TryShowAd();
  EXPECT_TRUE(page->WaitRunning());
  Wait(1.5);
  network.CompleteLoad();
  EXPECT_EQ(network.OnScreen(), nullptr);
  Wait(1.0);
  ASSERT_NE(network.OnScreen(), nullptr);
  EXPECT_TRUE(page->adRequested);
  EXPECT_FALSE(page->WaitRunning());
  EXPECT_EQ(Timer(), "Реклама будет доступна через 03 cек.");
}

TEST_F(EarnPageTest, TheButtonGivesUpAfterFiveTriesWithoutLeavingTheIndicator) {
  network.fill = Fill::NoFill;
  // A ten-second wait is running when the button is pressed. If it were kept, the page would still
  // be counting down at 5.1 s instead of reporting that there are no adverts.
  Open(10);
  page->TryShowAd();
  // The back end's countdown gives way to the wait for an advert.
  EXPECT_FALSE(page->CountdownRunning());
  Wait(5.1);
  EXPECT_FALSE(page->WaitRunning());
  EXPECT_EQ(network.OnScreen(), nullptr);
  EXPECT_FALSE(Visible(page->loader));
  EXPECT_TRUE(Visible(page->noAdsFound));
}

// Shows that becoming active is enough to start a pending countdown: neither a request nor a frame
// comes between SetActive and the checks.
TEST_F(EarnPageTest, AWaitPendingWhileHiddenStartsWhenShownAgain) {
  page->GetNode().SetActive(false);
  page->allowRegisterAfter = 30;
  page->GetNode().SetActive(true);
  EXPECT_TRUE(page->CountdownRunning());
  EXPECT_EQ(Timer(), "Реклама будет доступна через 30 cек.");
}

// A reply the page cannot read never leaves "Загрузка рекламы…" up: it says what happened and
// its button asks the back end again.
struct BadReplyCase {
  const char* name;
  bool afterReward;  // the reply answers the reward claim rather than the page's question
  const char* reply;
};

class EarnPageBadReply : public EarnPageTest, public ::testing::WithParamInterface<BadReplyCase> {};

// One body serves both questions the page can ask: the offer, answered badly at once, and the
// claim, which first needs a good offer.
TEST_P(EarnPageBadReply, SaysSoAndOffersToAskAgain) {
  const auto& c = GetParam();
  page->Init();
  size_t i = Only();
  if (c.afterReward) {
    Ok(i, R"({"show_ads":"1","allow_register_after":0})");
    // Reports a reward directly, without showing an advert, to get the claim sent.
    page->AdProcessed(true);
    i = Only();
    ASSERT_EQ(Wire(i), OpCodeIndex(OpCode::take_reward_for_ad));
  }
  Ok(i, c.reply);
  EXPECT_FALSE(Visible(page->loader));
  EXPECT_TRUE(Visible(page->noAdsFound));
  EXPECT_FALSE(page->CountdownRunning());
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Реклама");
  EXPECT_NE(shell.popups[0].infoText.find("неполный ответ"), std::string::npos) << shell.popups[0].infoText;
  EXPECT_EQ(shell.popups[0].MainBtnTitle, "Попробовать снова");
  shell.Press(0);
  i = Only();
  // The retry asks for an offer even when the bad reply answered a claim; the claim itself is not
  // sent again.
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::get_ad_for_earn));
  EXPECT_TRUE(Visible(page->loader));
  Ok(i, R"({"show_ads":"1","allow_register_after":0})");
  EXPECT_FALSE(Visible(page->loader)) << "back to a usable button";
}

// Each reply lacks something the page cannot do without: the wait, show_ads, a numeric wait, both
// fields, or the reward amount. A claim reply that lacks only the next wait is accepted, as
// ARewardWithoutTheNextWaitAsksTheBackEndForIt shows.
INSTANTIATE_TEST_SUITE_P(
    Replies, EarnPageBadReply,
    ::testing::Values(BadReplyCase{"NoWait", false, R"({"show_ads":"1"})"},
                      BadReplyCase{"NoAdvertId", false, R"({"allow_register_after":0})"},
                      BadReplyCase{"WaitNotANumber", false, R"({"show_ads":"1","allow_register_after":"x"})"},
                      BadReplyCase{"Empty", false, "{}"},
                      BadReplyCase{"RewardWithoutAmount", true, R"({"allow_register_after":75})"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// An error reply to the page's question or to the claim ends the busy indicator under the error
// popup; the watch button then asks the back end again.
TEST_F(EarnPageTest, AnErrorReplyLeavesTheButtonToAskAgain) {
  page->Init();
  Error(Only(), 11);
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_FALSE(Visible(page->loader));
  EXPECT_TRUE(Visible(page->noAdsFound));
  // With no valid offer the first press only repeats the question, although an advert could be
  // shown; the second press, after a good reply, shows it.
  page->TryShowAd();
  EXPECT_EQ(network.OnScreen(), nullptr) << "no advert the back end would not credit";
  Ok(Only(), R"({"show_ads":"1","allow_register_after":0})");
  EXPECT_FALSE(Visible(page->loader));
  page->TryShowAd();
  EXPECT_NE(network.OnScreen(), nullptr);
  network.FinishShow();
  Error(Only(), 11);
  EXPECT_FALSE(Visible(page->loader));
  // The claim is still the last request sent, so the page does not ask again by itself after an
  // error.
  EXPECT_EQ(Wire(http.sent.size() - 1), OpCodeIndex(OpCode::take_reward_for_ad));
}

// The back end credits only an advert it offered after the last reward: once the wait is over the
// page asks again, so the second advert is not refused.
TEST_F(EarnPageTest, AfterARewardsWaitThePageAsksForAFreshOffer) {
  Open(0);
  page->TryShowAd();
  network.FinishShow();
  Ok(Only(), R"({"reward":5,"allow_register_after":2})");
  EXPECT_TRUE(page->CountdownRunning());
  // Just past the two-second wait that came with the reward; the new question goes out without a
  // press.
  Wait(2.1);
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::get_ad_for_earn));
  Ok(i, R"({"show_ads":"1","allow_register_after":0})");
  EXPECT_FALSE(Visible(page->loader));
  // One question from Open and one after the wait.
  EXPECT_EQ(Sent(OpCode::get_ad_for_earn), 2u);
}

TEST_F(EarnPageTest, ARewardWithoutTheNextWaitAsksTheBackEndForIt) {
  Open(0);
  page->TryShowAd();
  network.FinishShow();
  // The amount is enough for the reward popup. The missing wait is not taken as zero: the page
  // asks for it immediately and stays busy.
  Ok(Only(), R"({"reward":5})");
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].infoText, "Вам начислено 5 монет.");
  EXPECT_EQ(Wire(Only()), OpCodeIndex(OpCode::get_ad_for_earn));
  EXPECT_TRUE(Visible(page->loader));
}

// Opening the page loads the user's record and the premium status through their request
// components and shows the balance and the rewards only once both are known.
class EarnPageLoadTest : public EarnPageTest {
 protected:
  void SetUp() override {
    EarnPageTest::SetUp();
    // Clears what the base SetUp stored, so the amounts on screen can come only from the status
    // reply.
    PremiumController::RewardForFriend = 0;
    PremiumController::DailyReward = 0;
    UserData::Reset();
    premium = &Add<PremiumController>("Premium");
    premium->needPreloder = false;
    engine::Node& node = page->GetNode();
    page->loadingBlock = &node.CreateChild("Loading");
    page->loadingText = &page->loadingBlock->CreateChild("Text").AddComponent<engine::Label>();
    page->loadingRetryBtn = &page->loadingBlock->CreateChild("RetryBtn");
    // Reuses the two label nodes made by the base SetUp; the page keeps these hidden until both
    // loads are in.
    page->loadedViews = {Daily(), node.Find("Friend")};
    page->OnDataLoaded.Listen([this] { ++loadedEvents; });
  }
  // The transfer in flight for op (fails the test when there is none).
  size_t PendingFor(OpCode op) const {
    // Open puts two transfers in flight, so they are looked up by operation and a test can answer
    // them in either order.
    for (size_t i : Pending())
      if (Wire(i) == OpCodeIndex(op)) return i;
    ADD_FAILURE() << "nothing in flight for " << OpCodeName(op);
    return 0;
  }
  // Plain and premium amounts differ, so a mix-up would show. With premium_until at "0" the tests
  // expect the plain ones, 10 and 50.
  static constexpr const char* kStatus =
      R"({"premium_until":"0","free_regs":"0","daily_reward":10,"daily_reward_premium":20,)"
      R"("reward_for_friend":50,"reward_for_friend_premium":100,"count_new_messages":"0"})";

  engine::Node* Daily() const { return page->GetNode().Find("Daily"); }

  PremiumController* premium = nullptr;
  int loadedEvents = 0;
};

TEST_F(EarnPageLoadTest, ShowsTheRewardsOnlyOnceTheRecordAndTheStatusAreIn) {
  page->Open();
  EXPECT_TRUE(Visible(page->loadingBlock));
  EXPECT_EQ(page->loadingText->GetText(), "Загрузка…");
  EXPECT_FALSE(Visible(page->loadingRetryBtn));
  EXPECT_FALSE(Visible(Daily()));
  EXPECT_EQ(Sent(OpCode::get_ad_for_earn), 0u) << "the page loads what it shows first";
  const size_t info = PendingFor(OpCode::get_my_info);
  EXPECT_TRUE(IsGet(info));
  Ok(info, R"({"id":"7","coins":"140","first_name":"%D0%90","surname":"B"})");
  EXPECT_EQ(UserData::UserBalance(), 140);
  EXPECT_FALSE(page->DataLoaded()) << "the status is still out";
  // The record alone must not bring up the zeros that stand in PremiumController until the status
  // arrives.
  EXPECT_NE(page->dailyRewardText->GetText(), "Каждый день дарим 0 монет");
  Ok(PendingFor(OpCode::get_notifications), kStatus);
  EXPECT_TRUE(page->DataLoaded());
  EXPECT_EQ(loadedEvents, 1);
  EXPECT_FALSE(Visible(page->loadingBlock));
  EXPECT_TRUE(Visible(Daily()));
  EXPECT_EQ(page->dailyRewardText->GetText(), "Каждый день дарим 10 монет");
  EXPECT_EQ(page->rewardForFriendText->GetText(), "50 монет за регистрацию друга по твоей ссылке");
  // The advert question follows only after both loads, and once.
  EXPECT_EQ(Sent(OpCode::get_ad_for_earn), 1u);
}

TEST_F(EarnPageLoadTest, TheRecordGoesThroughTheRequestComponentsRetries) {
  page->Open();
  Ok(PendingFor(OpCode::get_notifications), kStatus);
  Unreachable(PendingFor(OpCode::get_my_info));
  // The failed transfer is not repeated at once; the next try is in flight about a second later.
  // The status, already answered, is not needed again.
  EXPECT_TRUE(Pending().empty());
  Wait(1.05);
  Ok(PendingFor(OpCode::get_my_info), R"({"coins":"7"})");
  EXPECT_TRUE(page->DataLoaded());
  EXPECT_EQ(UserData::UserBalance(), 7);
}

struct LoadFailureCase {
  const char* name;
  OpCode failing;
};

class EarnPageLoadFailure : public EarnPageLoadTest, public ::testing::WithParamInterface<LoadFailureCase> {};

TEST_P(EarnPageLoadFailure, SaysSoAndTriesAgainOnTheButton) {
  // The other load succeeds first, so the page has half of its data when the failure comes and
  // must still show none of it.
  const OpCode other =
      GetParam().failing == OpCode::get_my_info ? OpCode::get_notifications : OpCode::get_my_info;
  page->Open();
  Ok(PendingFor(other), other == OpCode::get_my_info ? R"({"coins":"3"})" : kStatus);
  Error(PendingFor(GetParam().failing), 11);
  EXPECT_FALSE(page->DataLoaded());
  EXPECT_TRUE(Visible(page->loadingBlock));
  EXPECT_TRUE(Visible(page->loadingRetryBtn));
  EXPECT_NE(page->loadingText->GetText().find("Не удалось загрузить"), std::string::npos);
  EXPECT_FALSE(Visible(Daily()));
  page->Open();  // the button
  EXPECT_FALSE(Visible(page->loadingRetryBtn));
  // Trying again sends both requests, including the one that had succeeded, so both need an answer
  // before the data counts as loaded.
  Ok(PendingFor(OpCode::get_my_info), R"({"coins":"3"})");
  Ok(PendingFor(OpCode::get_notifications), kStatus);
  EXPECT_TRUE(page->DataLoaded());
}

INSTANTIATE_TEST_SUITE_P(Loads, EarnPageLoadFailure,
                         ::testing::Values(LoadFailureCase{"Record", OpCode::get_my_info},
                                           LoadFailureCase{"Status", OpCode::get_notifications}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace lumora
