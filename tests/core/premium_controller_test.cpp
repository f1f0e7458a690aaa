/*
 * Drives the premium component over a fake transport: a test asks for the status, answers the one
 * pending request with JSON, then reads the active blocks, the texts, the frame callback and the
 * static rewards. The fixture connects the component's fields by hand to nodes and text probes
 * before a request is made. Parameterised cases combine the premium date with the free skips, and
 * further tests send replies that must change nothing. The cart suite at the end sends no request
 * and depends on stored preferences alone.
 */
#include "core/premium_controller.h"

#include <gtest/gtest.h>

#include "core/timestamp.h"
#include "engine/ui/text_target.h"
#include "request_fixture.h"

namespace lumora {
namespace {

class TextProbe : public engine::TextTarget {
 public:
  const std::string& GetText() const override { return text; }
  void SetText(std::string t) override { text = std::move(t); }
  std::string text;
};

class PremiumTest : public test::RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    premium = &Add<PremiumController>("Premium");
    auto& node = premium->GetNode();
    premium->IsPremiunBlock = &node.CreateChild("Premium");
    premium->IsNotPremiumBlock = &node.CreateChild("NotPremium");
    premium->IsSkipAdsBlock = &node.CreateChild("SkipAds");
    premium->premiumUntilText = &until;
    premium->freeRegsText = &freeRegs;
    premium->frame = [this](bool p) { frames.push_back(p); };
    // The rewards are static and outlive a test, so they are reset here. Without this, the tests
    // that expect DailyReward to stay 0 could see a value left by an earlier reply.
    PremiumController::RewardForFriend = 0;
    PremiumController::DailyReward = 0;
  }
  // Runs one whole request and reply. Both reward pairs are in the JSON, so the component has to
  // choose: 10 and 5 without premium, 20 and 50 with it.
  void Reply(const std::string& premiumUntil, const std::string& free) {
    premium->GetPremiumUntil();
    auto i = Only();
    EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::get_notifications));
    EXPECT_TRUE(IsGet(i));
    Ok(i, R"({"premium_until":")" + premiumUntil + R"(","free_regs":")" + free +
              R"(","reward_for_friend":"10","reward_for_friend_premium":"20","daily_reward":"5",)"
              R"("daily_reward_premium":"50"})");
  }
  // The cast drops the fraction, which gives whole seconds as text: two days ahead is now plus
  // 172800.
  std::string DaysFromNow(int days) const {
    return std::to_string(static_cast<int64_t>(clock.UnixNow()) + days * 86400);
  }
  PremiumController* premium = nullptr;
  TextProbe until, freeRegs;
  std::vector<bool> frames;
};

struct PremiumCase {
  const char* name;
  int days;  // premium_until relative to now; 0 sends "0"
  const char* freeRegs;
  bool premium;
  bool skipAds;
  bool notPremium;
  int reward, daily;
};

class PremiumReplies : public PremiumTest, public ::testing::WithParamInterface<PremiumCase> {};

TEST_P(PremiumReplies, StatusViewsAndRewards) {
  const auto& c = GetParam();
  std::string untilValue = c.days ? DaysFromNow(c.days) : "0";
  Reply(untilValue, c.freeRegs);
  EXPECT_EQ(premium->IsPremium(), c.premium);
  EXPECT_EQ(premium->IsPremiunBlock->ActiveSelf(), c.premium);
  EXPECT_EQ(premium->IsSkipAdsBlock->ActiveSelf(), c.skipAds);
  EXPECT_EQ(premium->IsNotPremiumBlock->ActiveSelf(), c.notPremium);
  // A single entry means the frame callback ran exactly once for the reply.
  EXPECT_EQ(frames, std::vector<bool>{c.premium});
  EXPECT_EQ(PremiumController::RewardForFriend, c.reward);
  EXPECT_EQ(PremiumController::DailyReward, c.daily);
  // The date line follows premium_until even when that moment has passed; the value 0 leaves the
  // date empty.
  std::string date = c.days ? Timestamp::ConvertFromUnixTimestamp(std::stod(untilValue)).ToShortDate() : "";
  EXPECT_EQ(until.text, "Активен до: " + date);
  EXPECT_EQ(freeRegs.text, std::string("Пропустить рекламу \n") + c.freeRegs + " раз.");
}

// Premium outranks free skips: with two days left and 2 skips, only the premium block shows. The
// skips decide between the other two blocks once there is no premium, or it has expired.
INSTANTIATE_TEST_SUITE_P(
    Replies, PremiumReplies,
    ::testing::Values(PremiumCase{"NoPremiumWithFreeRegs", 0, "3", false, true, false, 10, 5},
                      PremiumCase{"NoPremiumNoFreeRegs", 0, "0", false, false, true, 10, 5},
                      PremiumCase{"ExpiredStillShowsItsDate", -2, "0", false, false, true, 10, 5},
                      PremiumCase{"Active", 2, "0", true, false, false, 20, 50},
                      PremiumCase{"ActiveWithFreeRegs", 2, "2", true, false, false, 20, 50}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(PremiumTest, OtherRepliesAreIgnored) {
  premium->GetPremiumUntil();
  premium->opCode = OpCode::migration3;  // the component moved on before the reply
  Ok(Only(), R"({"premium_until":"0","free_regs":"1","reward_for_friend":"1","daily_reward":"1"})");
  EXPECT_TRUE(frames.empty());

  // This time the component has not moved on, but the reply holds none of the premium keys, so
  // neither the frame callback nor the rewards may change.
  premium->GetPremiumUntil();
  Ok(Only(), R"({"notifications":[]})");
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(PremiumController::DailyReward, 0);
}

TEST_F(PremiumTest, MissingRewardEndsTheReply) {
  premium->GetPremiumUntil();
  // reward_for_friend is left out. DailyReward staying 0 although daily_reward is 4 shows that the
  // reply is dropped before that value is stored.
  Ok(Only(), R"({"premium_until":"0","free_regs":"1","daily_reward":"4"})");
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(PremiumController::DailyReward, 0);
}

TEST_F(PremiumTest, MigrationAndInstance) {
  EXPECT_EQ(PremiumController::Get(), premium);
  premium->CallMigration();
  auto i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::migration3));
  EXPECT_FALSE(IsGet(i));
  EXPECT_TRUE(DataOf(i).empty());
}

struct CartCase {
  const char* name;
  const char* cart;  // nullptr: no key
  bool digital;
};

class DigitalGood : public test::SessionFixture, public ::testing::WithParamInterface<CartCase> {};

TEST_P(DigitalGood, FromTheStoredCart) {
  const auto& c = GetParam();
  // A null cart leaves the key unset, which is a separate case from a stored empty string; both
  // must give false.
  if (c.cart) prefs->SetString("cart3", c.cart);
  EXPECT_EQ(PremiumController::IsDigitalGood(), c.digital);
}

// Records are separated by a bar and fields by semicolons, and a fourth field of "digital" in a
// later record is still found. A record that is too short ends the scan: in ShortRecordStops
// "15;3" has two fields, so the digital record behind it is not reached.
INSTANTIATE_TEST_SUITE_P(Carts, DigitalGood,
                         ::testing::Values(CartCase{"NoCart", nullptr, false}, CartCase{"Empty", "", false},
                                           CartCase{"Service", "12;2;41;digital", true},
                                           CartCase{"PhysicalOnly", "15;3;;", false},
                                           CartCase{"ServiceAfterPhysical", "15;3;;|12;2;41;digital", true},
                                           CartCase{"ShortRecordStops", "15;3|12;2;41;digital", false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace lumora
