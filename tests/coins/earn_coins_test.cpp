// The earn widget: the stored limit of 20 adverts per period, its reply and its delay countdown.
#include "coins/earn_coins.h"

#include <gtest/gtest.h>

#include "core/storage.h"
#include "engine/ui/label.h"
#include "tests/coins/coins_fixture.h"

namespace lumora {
namespace {

using Fill = test::FakeAdNetwork::Fill;

// Puts an EarnCoins widget next to the fake adverts and counts its two events, so a test can tell
// "ready" from "no adverts" without any screen.
class EarnCoinsTest : public test::CoinsFixture {
 protected:
  void SetUp() override {
    CoinsFixture::SetUp();
    auto& node = scene->Root().CreateChild("Widget");
    widget = &node.AddComponent<EarnCoins>();
    widget->needPreloder = false;
    widget->SetRequestTypeAndResetData(RequestType::GET, OpCode::take_reward_for_ad);
    widget->timerBlock = &node.CreateChild("TimerBlock");
    widget->timerText = &widget->timerBlock->CreateChild("Text").AddComponent<engine::Label>();
    // Both listeners are attached before the first frame, because Start raises the readiness event
    // during it.
    widget->OnAdsReady.Listen([this] { ++readyEvents; });
    widget->OnNoAds.Listen([this] { ++noAdsEvents; });
    Frame();  // Start: hides the timer block and raises the readiness event
  }
  // Watches one advert to its reward and answers the claim.
  void WatchOne() {
    // A full round: show, reward, claim, reply. Its ASSERT only returns from this helper, so
    // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    widget->TryShowAd();
    ASSERT_NE(network.OnScreen(), nullptr);
    network.FinishShow();
    auto i = Only();
    EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::take_reward_for_ad));
    EXPECT_TRUE(DataOf(i).empty());
    Ok(i, R"({"reward":5,"allow_register_after":""})");
  }
  // -1 means the key was never written, which keeps it apart from a stored count of zero.
  int64_t StoredShows() const { return prefs->GetInt(EarnCoins::kShowsKey).value_or(-1); }
  bool Refused() const {
    return !shell.popups.empty() && shell.popups.back().title == "Реклама недоступна" &&
           shell.popups.back().infoText == "Попробуйте позже." && shell.popups.back().MainBtnTitle == "OK";
  }

  EarnCoins* widget = nullptr;
  int readyEvents = 0, noAdsEvents = 0;
};

TEST_F(EarnCoinsTest, StartReportsReadinessWithTheTimerHidden) {
  EXPECT_FALSE(widget->timerBlock->ActiveSelf());
  EXPECT_EQ(readyEvents, 1);
  EXPECT_EQ(noAdsEvents, 0);
}

// The limit is measured from the last counted advert. The loop leaves the clock 60 s past the
// 20th; adding 7139 s makes 7199, one short of two hours, and 2 more make 7201.
TEST_F(EarnCoinsTest, TheTwentyFirstAdvertWithinTwoHoursIsRefusedAndAllowedAfterThem) {
  for (int i = 0; i < 20; ++i) {
    ASSERT_NO_FATAL_FAILURE(WatchOne());
    clock.Advance(60);
  }
  EXPECT_EQ(StoredShows(), 20);
  const std::string stamped = prefs->GetString(EarnCoins::kLastAdTimeKey).value_or("");
  // Whole Unix seconds of the last count change, in decimal.
  EXPECT_EQ(stamped, std::to_string(static_cast<int64_t>(clock.UnixNow() - 60)));

  // The claims answered above may have raised popups of their own, so refusals are counted from
  // here.
  const size_t popups = shell.popups.size();
  widget->TryShowAd();
  EXPECT_EQ(network.OnScreen(), nullptr);
  ASSERT_EQ(shell.popups.size(), popups + 1);
  EXPECT_TRUE(Refused());
  EXPECT_EQ(StoredShows(), 20);

  // Just under two hours after the 20th.
  clock.Advance(2 * 3600 - 61);
  widget->TryShowAd();
  EXPECT_EQ(network.OnScreen(), nullptr);
  EXPECT_EQ(shell.popups.size(), popups + 2);

  clock.Advance(2);
  widget->TryShowAd();
  EXPECT_NE(network.OnScreen(), nullptr);
  // The count restarts at 1 as soon as the advert is shown, before any reward.
  EXPECT_EQ(StoredShows(), 1);
  EXPECT_EQ(shell.popups.size(), popups + 2);
}

TEST_F(EarnCoinsTest, NoAdvertRaisesNoAdsAndCountsNothing) {
  network.fill = Fill::NoFill;
  yandex->RequestRewardedAd();  // drops the advert loaded at start
  widget->TryShowAd();
  EXPECT_EQ(noAdsEvents, 1);
  // The key is still absent, not merely zero: an attempt that shows nothing must not use up the
  // limit.
  EXPECT_EQ(prefs->GetInt(EarnCoins::kShowsKey), std::nullopt);
}

TEST_F(EarnCoinsTest, AnUnreadableStoredTimeCountsAsLongAgo) {
  // Twenty stored shows with a recent time would be refused, so the advert below appears only
  // because the time cannot be read.
  prefs->SetInt(EarnCoins::kShowsKey, 20);
  prefs->SetString(EarnCoins::kLastAdTimeKey, "yesterday");
  widget->TryShowAd();
  EXPECT_NE(network.OnScreen(), nullptr);
  EXPECT_EQ(StoredShows(), 1);
}

struct DelayCase {
  const char* name;
  const char* after;  // allow_register_after as sent; nullptr: absent
  // Expected seconds: 3 by default, plus the sent value when it is a number, so "7" gives 10.
  int delay;
};

class EarnCoinsDelay : public EarnCoinsTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(EarnCoinsDelay, TheReplyShowsTheRewardAndCountsTheDelayDown) {
  const auto& c = GetParam();
  widget->TryShowAd();
  network.FinishShow();
  std::string reply = R"({"reward":5)";
  // The wait is sent as a JSON string; without it the reply is just {"reward":5}.
  if (c.after) reply += std::string(R"(,"allow_register_after":")") + c.after + "\"";
  Ok(Only(), reply + "}");
  EXPECT_EQ(widget->delaySec, c.delay);
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].infoText, "Вам начислено 5 монет.");
  EXPECT_TRUE(widget->timerBlock->ActiveSelf());
  EXPECT_EQ(widget->timerText->GetText(), std::to_string(c.delay));
  Wait(1.0);
  EXPECT_EQ(widget->timerText->GetText(), std::to_string(c.delay - 1));
  // For a delay of 3 the label reads 3 at once, 2 after one second and still 0 after four; the
  // block is hidden by the fifth.
  Wait(c.delay);
  EXPECT_EQ(widget->timerText->GetText(), "0");
  Wait(1.0);
  EXPECT_FALSE(widget->timerBlock->ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(Replies, EarnCoinsDelay,
                         ::testing::Values(DelayCase{"Absent", nullptr, 3}, DelayCase{"Empty", "", 3},
                                           DelayCase{"Seven", "7", 10}, DelayCase{"NotANumber", "soon", 3}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace lumora
