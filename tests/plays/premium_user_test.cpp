// What a premium user meets before and after the status arrives, and the daily reward that the
// status reply offers.
#include <gtest/gtest.h>

#include "core/premium_controller.h"
#include "plays/daily_reward_offer.h"
#include "plays/reward_request.h"
#include "tests/plays/play_page_fixture.h"

namespace lumora::test {
namespace {

class PremiumUserTest : public PlayPageFixture {};

// The sign-in reply already says the user is premium: no advert stands before the registration,
// even while the status request has not answered.
TEST_F(PremiumUserTest, TheSignInsPremiumFlagCountsUntilTheStatusArrives) {
  auto& premium = Add<PremiumController>("Premium");
  Server::SetIsPremium(true);
  EXPECT_TRUE(premium.IsPremium());
  Open(Reply({{"show_ads", "1"}}));
  request->CheckInstagramAndTryRegister();
  Frame();
  EXPECT_EQ(SentOf(OpCode::register_to_play).size(), 1u);
  // The status reply decides from then on.
  premium.needPreloder = false;
  premium.GetPremiumUntil();
  Ok(SentOf(OpCode::get_notifications).back(),
     R"({"premium_until":"0","free_regs":"0","reward_for_friend":"1","reward_for_friend_premium":"2",)"
     R"("daily_reward":"1","daily_reward_premium":"2"})");
  EXPECT_FALSE(premium.IsPremium());
}

class DailyRewardTest : public PlayPageFixture {
 protected:
  void SetUp() override {
    PlayPageFixture::SetUp();
    reward = &Add<RewardRequest>("Reward");
    offer = &Add<DailyRewardOffer>("Offer");
    premium = &Add<PremiumController>("Premium");
    premium->needPreloder = false;
    premium->OnStatusReply.Listen([this](const Json& r) { offer->Check(r); });
    Frame();
  }
  void TearDown() override {
    RewardRequest::CallBack = nullptr;
    PlayPageFixture::TearDown();
  }
  void Status(const std::string& available) {
    premium->GetPremiumUntil();
    Ok(Only(), R"({"available_reward":)" + available +
                   R"(,"premium_until":"0","free_regs":"0","reward_for_friend":"1",)"
                   R"("reward_for_friend_premium":"2","daily_reward":"10","daily_reward_premium":"20"})");
  }
  RewardRequest* reward = nullptr;
  DailyRewardOffer* offer = nullptr;
  PremiumController* premium = nullptr;
};

TEST_F(DailyRewardTest, AWaitingRewardIsOfferedOnceAndTakenByItsButton) {
  Status("20");
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(LastPopup().title, "Поздравляем!");
  EXPECT_EQ(LastPopup().infoText, "Вам начислена ежедневная награда 20 монет.");
  EXPECT_EQ(LastPopup().MainBtnTitle, "Забрать награду!");
  EXPECT_FLOAT_EQ(LastPopup().size, 1200);
  Status("20");  // the popup still waits: no second one
  EXPECT_EQ(shell.popups.size(), 1u);
  shell.Press(0);
  Frame();
  const auto taken = SentOf(OpCode::take_reward);
  ASSERT_EQ(taken.size(), 1u);
  Ok(taken[0], R"({"reward":20,"new_coins_value":120})");
  ASSERT_EQ(shell.popups.size(), 2u);
  EXPECT_EQ(LastPopup().infoText, "Вам начислена награда: 20 монет.");
}

struct OfferCase {
  const char* name;
  const char* available;
  bool fullyRegistered;
};

class NoOfferTest : public DailyRewardTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(NoOfferTest, NothingIsOffered) {
  Server::SetIsUserHasFullyRegidtred(GetParam().fullyRegistered);
  Status(GetParam().available);
  EXPECT_TRUE(shell.popups.empty());
  EXPECT_TRUE(SentOf(OpCode::take_reward).empty());
}

INSTANTIATE_TEST_SUITE_P(Replies, NoOfferTest,
                         ::testing::Values(OfferCase{"NoRewardWaiting", "0", true},
                                           OfferCase{"ProfileIncomplete", "20", false},
                                           OfferCase{"NotANumber", R"("many")", true},
                                           OfferCase{"Null", "null", true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace lumora::test
