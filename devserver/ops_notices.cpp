// The notifications poll with the premium status it carries, and the daily reward it offers.
#include "devserver/ops.h"
#include "devserver/users.h"

namespace lumora::devserver {
namespace {

// Answers the notifications poll and pays out the daily reward. One function decides whether a
// reward is due and how large it is; the poll shows that number, and taking the reward works it
// out again before crediting coins, so both follow the same rule.
constexpr int64_t kDailyRewardEvery = 24 * 60 * 60;
constexpr int64_t kDailyReward = 10, kDailyRewardPremium = 20;
constexpr int64_t kRewardForFriend = 50, kRewardForFriendPremium = 100;

// Zero means nothing is due, which TakeReward relies on. The day runs from the last payout and not
// from midnight: taken at 1000000, the reward is due again at exactly 1086400.
int64_t DailyRewardOf(const User& u, int64_t now) {
  bool due = !u.guest && u.smsConfirmed && !NeedsUserInfo(u) && now - u.dailyRewardAt >= kDailyRewardEvery;
  if (!due) return 0;
  return IsPremium(u, now) ? kDailyRewardPremium : kDailyReward;
}

OpResult GetNotifications(OpContext& ctx) {
  auto user = FindUserById(ctx.db, *ctx.userId);
  if (!user) return OpResult::Fail(err::kNotSignedIn);
  const User& u = *user;
  Json r = Json::object();
  r["count_new_messages"] = std::to_string(CountNewMessages(ctx.db, u.id));
  r["count_new_news"] = std::to_string(CountNewNews(ctx.db, u.id));
  r["available_reward"] = DailyRewardOf(u, ctx.now);
  r["show_rate_us"] = "0";
  AddWheelNotice(ctx, r);
  r["live_stream_id"] = "0";
  r["plays_force_update"] = Json::array();
  // The premium controller reads these from the same reply.
  r["premium"] = IsPremium(u, ctx.now) ? "1" : "0";
  r["premium_until"] = std::to_string(u.premiumUntil);
  r["free_regs"] = std::to_string(u.freeRegs);
  r["daily_reward"] = kDailyReward;
  r["daily_reward_premium"] = kDailyRewardPremium;
  r["reward_for_friend"] = kRewardForFriend;
  r["reward_for_friend_premium"] = kRewardForFriendPremium;
  return OpResult::Ok(std::move(r));
}

OpResult TakeReward(OpContext& ctx) {
  auto user = FindUserById(ctx.db, *ctx.userId);
  if (!user) return OpResult::Fail(err::kNotSignedIn);
  int64_t reward = DailyRewardOf(*user, ctx.now);
  if (reward == 0) return OpResult::Fail(err::kNotFound, "no daily reward waiting");
  // Coins and payout time belong together: coins saved without the new time would leave the reward
  // due and payable a second time.
  Transaction tx(ctx.db);
  SetCoins(ctx.db, user->id, user->coins + reward);
  SetDailyRewardAt(ctx.db, user->id, ctx.now);
  tx.Commit();
  return OpResult::Ok(Json{{"reward", reward}, {"new_coins_value", user->coins + reward}});
}

}  // namespace

void RegisterNoticesArea(Registry& registry) {
  registry.AddOp(OpCode::get_notifications, Access::SignedIn, GetNotifications);
  registry.AddOp(OpCode::take_reward, Access::SignedIn, TakeReward);
}

}  // namespace lumora::devserver
