// Adverts for coins: the earn page asks when the next advert may be watched, and claims the
// reward once one was watched. The wait between adverts is the server's: a reward is credited
// only for an advert offered after the last reward, once that wait is over.
#include <algorithm>

#include "devserver/ops.h"
#include "devserver/users.h"

namespace lumora::devserver {
namespace {

constexpr const char* kAdsSchema = R"sql(
CREATE TABLE IF NOT EXISTS ad_views(
  user_id INTEGER PRIMARY KEY,
  offered_at INTEGER NOT NULL DEFAULT 0,
  rewarded_at INTEGER NOT NULL DEFAULT 0,
  rewards INTEGER NOT NULL DEFAULT 0
);
)sql";

// Seconds between two rewarded adverts, and the coins each one brings.
constexpr int64_t kAdWait = 75;
constexpr int64_t kAdReward = 5;
constexpr int64_t kAdRewardPremium = 10;
// The advert id that names the client's first advert network.
constexpr const char* kShowAds = "1";

struct AdViews {
  int64_t offeredAt = 0;
  int64_t rewardedAt = 0;
};

AdViews ViewsOf(Database& db, int64_t userId) {
  auto st = db.Prepare("SELECT offered_at, rewarded_at FROM ad_views WHERE user_id = ?");
  st.Bind(1, userId);
  AdViews v;
  if (st.Step()) {
    v.offeredAt = st.Int(0);
    v.rewardedAt = st.Int(1);
  }
  return v;
}

int64_t WaitLeft(const AdViews& v, int64_t now) {
  if (v.rewardedAt == 0) return 0;
  return std::max<int64_t>(0, v.rewardedAt + kAdWait - now);
}

OpResult GetAdForEarn(OpContext& ctx) {
  auto user = FindUserById(ctx.db, *ctx.userId);
  if (!user) return OpResult::Fail(err::kNotSignedIn);
  AdViews v = ViewsOf(ctx.db, user->id);
  int64_t wait = WaitLeft(v, ctx.now);
  if (wait == 0) {
    // An advert is on offer from now on; the reward claims it.
    auto st = ctx.db.Prepare(
        "INSERT INTO ad_views(user_id, offered_at) VALUES(?, ?) "
        "ON CONFLICT(user_id) DO UPDATE SET offered_at = excluded.offered_at");
    st.Bind(1, user->id).Bind(2, ctx.now);
    st.Run();
  }
  return OpResult::Ok(Json{{"show_ads", kShowAds}, {"allow_register_after", wait}});
}

OpResult TakeRewardForAd(OpContext& ctx) {
  auto user = FindUserById(ctx.db, *ctx.userId);
  if (!user) return OpResult::Fail(err::kNotSignedIn);
  Transaction tx(ctx.db);
  AdViews v = ViewsOf(ctx.db, user->id);
  if (WaitLeft(v, ctx.now) > 0) return OpResult::Fail(err::kNotFound, "the wait between adverts is not over");
  if (v.offeredAt == 0 || v.offeredAt <= v.rewardedAt)
    return OpResult::Fail(err::kNotFound, "no advert on offer");
  // Re-read inside the transaction so the credit adds to the stored balance.
  auto fresh = FindUserById(ctx.db, user->id);
  if (!fresh) return OpResult::Fail(err::kNotSignedIn);
  const int64_t reward = IsPremium(*fresh, ctx.now) ? kAdRewardPremium : kAdReward;
  const int64_t coins = fresh->coins + reward;
  SetCoins(ctx.db, fresh->id, coins);
  auto st = ctx.db.Prepare("UPDATE ad_views SET rewarded_at = ?, rewards = rewards + 1 WHERE user_id = ?");
  st.Bind(1, ctx.now).Bind(2, fresh->id);
  st.Run();
  tx.Commit();
  return OpResult::Ok(
      Json{{"reward", reward}, {"new_coins_value", coins}, {"allow_register_after", kAdWait}});
}

}  // namespace

void RegisterAdsArea(Registry& registry) {
  registry.AddSchema(kAdsSchema);
  registry.AddUserTable("ad_views", "user_id");
  registry.AddOp(OpCode::get_ad_for_earn, Access::SignedIn, GetAdForEarn);
  registry.AddOp(OpCode::take_reward_for_ad, Access::SignedIn, TakeRewardForAd);
}

}  // namespace lumora::devserver
