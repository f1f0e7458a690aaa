// The advert controller and the first network's adapter over a fake network: readiness that
// tells the truth, the error action when nothing can be shown, and the reward notice.
#include <gtest/gtest.h>

#include "tests/coins/coins_fixture.h"

namespace lumora {
namespace {

using Fill = test::FakeAdNetwork::Fill;
using Outcome = test::FakeAdNetwork::Outcome;
using Outcomes = std::vector<std::string>;

struct ReadyCase {
  const char* name;
  Fill fill;
  const char* adId;
  bool ready;      // IsAdReady's answer
  bool shown;      // ShowRewardedVideo put an advert on screen
  Outcomes calls;  // what ShowRewardedVideo called at once
};

class AdReadiness : public test::CoinsFixture, public ::testing::WithParamInterface<ReadyCase> {};

TEST_P(AdReadiness, ReadyOnlyWhenAnAdvertCanBeShownAndTheErrorActionOtherwise) {
  const auto& c = GetParam();
  network.fill = c.fill;
  EXPECT_EQ(ads->IsAdReady(c.adId, false), c.ready);
  // The donation flag never changes the answer.
  EXPECT_EQ(ads->IsAdReady(c.adId, true), c.ready);
  ads->ShowRewardedVideo(Processed(), c.adId, false, OnError());
  EXPECT_EQ(network.OnScreen() != nullptr, c.shown);
  EXPECT_EQ(outcomes, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdReadiness,
    ::testing::Values(
        ReadyCase{"LoadedFirstNetwork", Fill::Loaded, "1", true, true, {}},
        ReadyCase{"LoadedButOwnVideoId", Fill::Loaded, "0", false, false, {"not rewarded", "error"}},
        ReadyCase{"LoadedButEmptyId", Fill::Loaded, "", false, false, {"not rewarded", "error"}},
        ReadyCase{"NoFill", Fill::NoFill, "1", false, false, {"not rewarded", "error"}},
        ReadyCase{"LoadError", Fill::LoadError, "1", false, false, {"not rewarded", "error"}},
        ReadyCase{"StillLoading", Fill::Pending, "1", false, false, {"not rewarded", "error"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

using AdControllerTest = test::CoinsFixture;

TEST_F(AdControllerTest, AskingWithoutAnAdvertLoadsOneAgeRestrictedWithTheConfiguredUnit) {
  network.fill = Fill::Pending;
  EXPECT_FALSE(ads->IsAdReady("1", false));
  EXPECT_TRUE(network.ageRestricted);
  EXPECT_EQ(network.units, std::vector<std::string>{AdsSettings{}.Current().yandexRewardedId});
  // Asking again while that load is on its way starts no second one.
  EXPECT_FALSE(ads->IsAdReady("1", false));
  EXPECT_EQ(network.units.size(), 1u);
  network.CompleteLoad();
  EXPECT_TRUE(ads->IsAdReady("1", false));
  EXPECT_EQ(network.units.size(), 1u);
}

TEST_F(AdControllerTest, AFailedLoadIsRetriedOnTheNextQuestion) {
  network.fill = Fill::LoadError;
  EXPECT_FALSE(ads->IsAdReady("1", false));
  network.fill = Fill::Loaded;
  EXPECT_TRUE(ads->IsAdReady("1", false));
  EXPECT_EQ(network.units.size(), 2u);
  EXPECT_NE(yandex->message.find("YADS >>> HandleAdFailedToLoad event received with message: network error"),
            std::string::npos);
}

TEST_F(AdControllerTest, RewardReportsOnceAndTheNextAdvertIsLoadedAndKept) {
  ASSERT_TRUE(ads->IsAdReady("1", false));
  ads->ShowRewardedVideo(Processed(), "1", false, OnError());
  auto* shown = network.OnScreen();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(outcomes.empty());
  network.FinishShow();  // reward, then dismissal
  EXPECT_EQ(outcomes, Outcomes{"rewarded"});
  EXPECT_TRUE(shown->destroyed);
  // The next advert loaded after the reward survives the shown one's dismissal.
  EXPECT_EQ(network.units.size(), 2u);
  EXPECT_TRUE(yandex->HasAd());
  EXPECT_FALSE(network.ads.back()->destroyed);
  EXPECT_NE(yandex->message.find("[YA AD] HandleRewarded event received: amout = 5, type = coins"),
            std::string::npos);
}

TEST_F(AdControllerTest, ClosedEarlyCallsNothing) {
  network.outcome = Outcome::ClosedEarly;
  ASSERT_TRUE(ads->IsAdReady("1", false));
  ads->ShowRewardedVideo(Processed(), "1", false, OnError());
  network.FinishShow();
  EXPECT_TRUE(outcomes.empty());
  EXPECT_FALSE(yandex->HasAd());
  // A late notice from the dismissed advert is not taken for a reward.
  network.ads.front()->listener.onRewarded(AdReward{5, "coins"});
  EXPECT_TRUE(outcomes.empty());
}

TEST_F(AdControllerTest, AnAdvertThatFailsToShowRunsTheErrorAction) {
  network.outcome = Outcome::FailToShow;
  ASSERT_TRUE(ads->IsAdReady("1", false));
  ads->ShowRewardedVideo(Processed(), "1", false, OnError());
  EXPECT_EQ(outcomes, (Outcomes{"not rewarded", "error"}));
  // The broken advert is dropped and another one asked for.
  EXPECT_TRUE(network.ads.front()->destroyed);
  EXPECT_EQ(network.units.size(), 2u);
}

TEST_F(AdControllerTest, WithoutCallbacksNothingBreaks) {
  network.fill = Fill::NoFill;
  ads->ShowRewardedVideo(nullptr, "1", false, nullptr);
  network.fill = Fill::Loaded;
  ASSERT_TRUE(ads->IsAdReady("1", false));
  ads->ShowRewardedVideo(nullptr, "1", false, nullptr);
  network.FinishShow();
  EXPECT_TRUE(outcomes.empty());
}

TEST_F(AdControllerTest, ASecondControllerDestroysItself) {
  auto& other = scene->Root().CreateChild("Ads2").AddComponent<AdController>();
  Frame();
  EXPECT_EQ(AdController::Instance(), ads);
  EXPECT_NE(&other, ads);
  EXPECT_EQ(scene->Root().Find("Ads2")->GetComponent<AdController>(), nullptr);
}

TEST_F(AdControllerTest, TheMessageLogIsNewestFirstAndBounded) {
  network.fill = Fill::NoFill;
  for (int i = 0; i < 2000; ++i) ads->IsAdReady("1", false);
  EXPECT_LE(yandex->message.size(), YandexAdController::kMessageLimit);
  EXPECT_EQ(yandex->message.rfind("YADS >>> Rewarded Ad is requested\n--------\n", 0), 0u);
}

}  // namespace
}  // namespace lumora
