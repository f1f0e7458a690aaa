// What a premium user meets before and after the status arrives.
#include <gtest/gtest.h>

#include "core/premium_controller.h"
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

}  // namespace
}  // namespace lumora::test
