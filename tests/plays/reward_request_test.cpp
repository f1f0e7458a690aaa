// The reward popup: the send action, the reply's reward, the popup and what its button runs.
#include "plays/reward_request.h"

#include <gtest/gtest.h>

#include "tests/core/request_fixture.h"

namespace lumora::test {
namespace {

// A reward is asked for through the static GetReward, which works through the RewardRequest
// component that SetUp adds to the scene. The reply is then turned into a popup, and the callback
// waits until the popup's button is pressed. RewardReplyTest repeats that path over different
// reward values.
class RewardTest : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    reward = &Add<RewardRequest>("Reward");
    reward->CoinsPopupImage = "coins.png";
    Frame();
  }
  void TearDown() override {
    // The callback is static and outlives the component. A test's lambda captures a local by
    // reference, so it has to be dropped before the next test.
    RewardRequest::CallBack = nullptr;
    RequestFixture::TearDown();
  }
  RewardRequest* reward = nullptr;
};

TEST_F(RewardTest, GetRewardSendsTheOperationAndThePopupButtonRunsTheCallback) {
  int called = 0;
  RewardRequest::GetReward([&] { ++called; });
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::take_reward));
  Ok(i, R"({"reward":"5","new_coins_value":"105"})");
  ASSERT_EQ(shell.popups.size(), 1u);
  const auto& p = shell.popups[0];
  EXPECT_EQ(p.title, "Поздравляем!");
  EXPECT_EQ(p.MainBtnTitle, "Спасибо!");
  EXPECT_FLOAT_EQ(p.size, 1200);
  EXPECT_EQ(p.ContentImage, "coins.png");
  EXPECT_FALSE(p.TwoButtons);
  // Showing the popup must not run the callback yet.
  EXPECT_EQ(called, 0);
  shell.Press(0);
  EXPECT_EQ(called, 1);
}

struct RewardCase {
  const char* name;
  const char* response;
  const char* text;  // "" for no popup
};

class RewardReplyTest : public RewardTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardReplyTest, ThePopupShowsAWholeRewardWithTheAgreeingCoinWord) {
  RewardRequest::GetReward(nullptr);
  Ok(Only(), GetParam().response);
  // An empty expected text stands for no popup at all.
  if (*GetParam().text == 0) {
    EXPECT_TRUE(shell.popups.empty());
    return;
  }
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].infoText, GetParam().text);
  shell.Press(0);  // no callback set: nothing to run
}

// The coin word follows Russian number agreement: 1 монета, 5 монет, 22 монеты. Fractions, text
// and a missing field give no whole number and so no popup.
INSTANTIATE_TEST_SUITE_P(
    Replies, RewardReplyTest,
    ::testing::Values(RewardCase{"One", R"({"reward":1})", "Вам начислена награда: 1 монета."},
                      RewardCase{"Five", R"({"reward":"5"})", "Вам начислена награда: 5 монет."},
                      RewardCase{"TwentyTwo", R"({"reward":22})", "Вам начислена награда: 22 монеты."},
                      RewardCase{"NotWhole", R"({"reward":"2.5"})", ""},
                      RewardCase{"Text", R"({"reward":"много"})", ""}, RewardCase{"Missing", R"({})", ""}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A call made while the node is inactive is dropped, not queued: after reactivation the second
// call leaves one request, not two.
TEST_F(RewardTest, WithoutAnEnabledComponentNothingIsSent) {
  reward->GetNode().SetActive(false);
  RewardRequest::GetReward(nullptr);
  EXPECT_TRUE(http.sent.empty());
  reward->GetNode().SetActive(true);
  RewardRequest::GetReward(nullptr);
  EXPECT_EQ(http.sent.size(), 1u);
}

}  // namespace
}  // namespace lumora::test
