// The wheel of fortune: wheels with their prizes, spins granted to users, and the spin itself.
// The server alone chooses the prize; a grant is spent by its one spin.
#include <random>
#include <vector>

#include "devserver/ops.h"
#include "devserver/users.h"
#include "devserver/validate.h"

namespace lumora::devserver {
namespace {

// A grant's state sits in spun_at: NULL while the spin is open, the time of the spin once taken,
// with prize_id written by the same update. The tables declare no foreign keys, so the code itself
// checks that a wheel exists and has prizes. The index leads with user_id and spun_at because
// OpenGrant filters on both.
constexpr const char* kWheelSchema = R"sql(
CREATE TABLE IF NOT EXISTS wheels(
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS wheel_prizes(
  id INTEGER PRIMARY KEY,
  wheel_id INTEGER NOT NULL,
  title TEXT NOT NULL,
  image TEXT NOT NULL DEFAULT '',
  answer TEXT NOT NULL,
  coins INTEGER NOT NULL DEFAULT 0,
  weight INTEGER NOT NULL DEFAULT 1,
  sort INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS wheel_grants(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL,
  wheel_id INTEGER NOT NULL,
  locked INTEGER NOT NULL DEFAULT 0,
  popup INTEGER NOT NULL DEFAULT 0,
  granted_at INTEGER NOT NULL,
  spun_at INTEGER,
  prize_id INTEGER
);
CREATE INDEX IF NOT EXISTS wheel_grants_user ON wheel_grants(user_id, spun_at);
)sql";

// The wheel every account is given one spin of.
constexpr int64_t kWelcomeWheel = 1;
// The client draws twelve sectors; a prize past them could never be shown, so it is never chosen.
constexpr int kSectors = 12;

// A prize as the spin needs it. The image is left out because only GetWheel sends it.
struct Prize {
  int64_t id = 0;
  std::string title, answer;
  int64_t coins = 0, weight = 1;
};

// Wheel ids are fixed at 1 and 2 because the prize rows, kWelcomeWheel and the demo grant refer to
// them by number. Prize ids are left to the database.
void SeedWheels(Database& db, const SeedContext&) {
  struct SeedPrize {
    int64_t wheel;
    const char* title;
    const char* image;  // a demo media name or ""
    const char* answer;
    int64_t coins, weight;
  };
  // Wheel 1's weights add up to 100, so each reads as a percentage: 5 coins comes up 30 times in
  // 100, 100 coins 5 times. On wheel 2 every weight is 1, so each prize has a chance of 1 in 12.
  static constexpr SeedPrize kPrizes[] = {
      // Six prizes on twelve sectors: each shows twice.
      {1, "5 монет", "", "Вы выиграли 5 монет!", 5, 30},
      {1, "10 монет", "", "Вы выиграли 10 монет!", 10, 25},
      {1, "25 монет", "avatar3.png", "Вы выиграли 25 монет!", 25, 15},
      {1, "50 монет", "", "Вы выиграли 50 монет!", 50, 10},
      {1, "100 монет", "avatar7.png", "Вы выиграли 100 монет!", 100, 5},
      {1, "Ещё раз", "", "В этот раз без приза. Повезёт в следующий раз!", 0, 15},
      // Twelve prizes, one a sector.
      {2, "1 монета", "", "Вы выиграли 1 монету!", 1, 1},
      {2, "2 монеты", "", "Вы выиграли 2 монеты!", 2, 1},
      {2, "3 монеты", "", "Вы выиграли 3 монеты!", 3, 1},
      {2, "5 монет", "", "Вы выиграли 5 монет!", 5, 1},
      {2, "8 монет", "", "Вы выиграли 8 монет!", 8, 1},
      {2, "13 монет", "", "Вы выиграли 13 монет!", 13, 1},
      {2, "21 монета", "", "Вы выиграли 21 монету!", 21, 1},
      {2, "34 монеты", "", "Вы выиграли 34 монеты!", 34, 1},
      {2, "55 монет", "", "Вы выиграли 55 монет!", 55, 1},
      {2, "89 монет", "", "Вы выиграли 89 монет!", 89, 1},
      {2, "144 монеты", "", "Вы выиграли 144 монеты!", 144, 1},
      {2, "233 монеты", "", "Вы выиграли 233 монеты!", 233, 1},
  };
  for (auto [id, title] : {std::pair<int64_t, const char*>{1, "Колесо фортуны"}, {2, "Колесо удачи"}}) {
    auto st = db.Prepare("INSERT OR REPLACE INTO wheels(id, title) VALUES(?, ?)");
    st.Bind(1, id).Bind(2, title);
    st.Run();
  }
  // One counter runs through both wheels: the first gets 0 to 5, the second 6 to 17. That is
  // enough, since prizes are sorted within one wheel and only their relative order counts.
  int sort = 0;
  for (const auto& p : kPrizes) {
    auto st = db.Prepare(
        "INSERT INTO wheel_prizes(wheel_id, title, image, answer, coins, weight, sort) VALUES(?, ?, ?, ?, ?, "
        "?, ?)");
    st.Bind(1, p.wheel)
        .Bind(2, p.title)
        .Bind(3, p.image)
        .Bind(4, p.answer)
        .Bind(5, p.coins)
        .Bind(6, p.weight);
    st.Bind(7, sort++);
    st.Run();
  }
}

// The demo account without personal data holds a locked spin of the second wheel (and so no
// welcome spin): the locked look of the mini wheel.
void SeedDemoGrants(Database& db, const SeedContext& seed) {
  // The user id is looked up by phone inside the insert, so when the demo account does not exist
  // the SELECT yields no row and nothing is granted.
  auto st = db.Prepare(
      "INSERT INTO wheel_grants(user_id, wheel_id, locked, popup, granted_at) "
      "SELECT id, 2, 1, 0, ? FROM users WHERE phone = '79990000003'");
  st.Bind(1, seed.now);
  st.Run();
}

std::optional<std::string> WheelTitle(Database& db, int64_t wheel) {
  auto st = db.Prepare("SELECT title FROM wheels WHERE id = ?");
  st.Bind(1, wheel);
  if (!st.Step()) return std::nullopt;
  return st.Text(0);
}

// The prizes in sector order; only the first twelve can land.
std::vector<Prize> PrizesOf(Database& db, int64_t wheel) {
  // The order and the limit must stay the same as in GetWheel, or a spin could land on a prize the
  // client was not sent. A thirteenth prize is not even loaded, so its weight does not dilute the
  // others.
  auto st = db.Prepare(
      "SELECT id, title, answer, coins, weight FROM wheel_prizes WHERE wheel_id = ? ORDER BY sort, id LIMIT "
      "?");
  st.Bind(1, wheel).Bind(2, kSectors);
  std::vector<Prize> out;
  // A negative weight is read as 0; otherwise it would lower the total and upset the walk in
  // ChoosePrize.
  while (st.Step())
    out.push_back(Prize{st.Int(0), st.Text(1), st.Text(2), st.Int(3), std::max<int64_t>(st.Int(4), 0)});
  return out;
}

// Weighted draw: pick is a number below the sum of the weights, and the walk subtracts each weight
// until pick falls inside one. On wheel 1 a pick of 60 becomes 30 after the first prize and 5
// after the second, and 5 < 15 selects 25 coins. The list must not be empty, as size() - 1 would
// wrap around; SpinWheel checks that first. The result refers into the caller's vector.
const Prize& ChoosePrize(const std::vector<Prize>& prizes) {
  // Seeded once per process; later calls carry on the same sequence.
  static std::mt19937_64 random{std::random_device{}()};
  int64_t total = 0;
  for (const auto& p : prizes) total += p.weight;
  // With every weight at 0 there is nothing to weigh by, so all prizes become equally likely. If
  // just some are 0, those are never chosen, because pick < 0 cannot hold.
  if (total <= 0) return prizes[std::uniform_int_distribution<size_t>(0, prizes.size() - 1)(random)];
  int64_t pick = std::uniform_int_distribution<int64_t>(0, total - 1)(random);
  for (const auto& p : prizes) {
    if (pick < p.weight) return p;
    pick -= p.weight;
  }
  // The loop returns before this point, since pick starts below the total of the same weights.
  return prizes.back();
}

struct Grant {
  int64_t id = 0, wheel = 0;
  bool locked = false, popup = false;
};

// The user's oldest spin not yet taken, of one wheel or of any.
std::optional<Grant> OpenGrant(Database& db, int64_t user, std::optional<int64_t> wheel) {
  // A null second parameter makes the first half of the OR true, so grants of every wheel match.
  // With a wheel given, that half is false and wheel_id decides. The id breaks ties between grants
  // of the same second.
  auto st = db.Prepare(
      "SELECT id, wheel_id, locked, popup FROM wheel_grants WHERE user_id = ? AND spun_at IS NULL "
      "AND (? IS NULL OR wheel_id = ?) ORDER BY granted_at, id LIMIT 1");
  st.Bind(1, user);
  if (wheel)
    st.Bind(2, *wheel).Bind(3, *wheel);
  else
    st.Bind(2, nullptr).Bind(3, nullptr);
  if (!st.Step()) return std::nullopt;
  return Grant{st.Int(0), st.Int(1), st.Int(2) != 0, st.Int(3) != 0};
}

// Every account's first poll grants the welcome spin: unlocked, and waiting for a tap on the mini
// wheel rather than opening by itself on a back press.
void GrantWelcomeSpin(Database& db, int64_t user, int64_t now) {
  // Spent grants and grants of other wheels count too, so the welcome spin is not given again
  // after it is used.
  auto any = db.Prepare("SELECT 1 FROM wheel_grants WHERE user_id = ? LIMIT 1");
  any.Bind(1, user);
  if (any.Step()) return;
  // If the welcome wheel is missing no row is written, so a later poll tries again.
  if (!WheelTitle(db, kWelcomeWheel)) return;
  auto st = db.Prepare(
      "INSERT INTO wheel_grants(user_id, wheel_id, locked, popup, granted_at) VALUES(?, ?, 0, 0, ?)");
  st.Bind(1, user).Bind(2, kWelcomeWheel).Bind(3, now);
  st.Run();
}

OpResult GetWheel(OpContext& ctx) {
  auto wheel = PositiveId(ctx.Value("wheel_id"));
  if (!wheel) return OpResult::Bad("wheel_id is not a positive id");
  auto title = WheelTitle(ctx.db, *wheel);
  if (!title) return OpResult::Fail(err::kNotFound, "no such wheel");
  auto st = ctx.db.Prepare(
      "SELECT id, title, image FROM wheel_prizes WHERE wheel_id = ? ORDER BY sort, id LIMIT ?");
  st.Bind(1, *wheel).Bind(2, kSectors);
  Json prizes = Json::array();
  while (st.Step()) {
    const std::string image = st.Text(2);
    prizes.push_back(Json{{"id", std::to_string(st.Int(0))},
                          {"title", st.Text(1)},
                          {"image", image.empty() ? std::string() : MediaUrl(ctx, image)}});
  }
  return OpResult::Ok(Json{{"title", *title}, {"prizes", std::move(prizes)}});
}

// Everything that can refuse the spin is checked before the transaction opens; inside it the grant
// is spent and the coins credited together. It reads ctx.userId without a check, so it must stay
// registered as SignedIn.
OpResult SpinWheel(OpContext& ctx) {
  auto wheel = PositiveId(ctx.Value("wheel_id"));
  if (!wheel) return OpResult::Bad("wheel_id is not a positive id");
  auto user = FindUserById(ctx.db, *ctx.userId);
  if (!user) return OpResult::Fail(err::kNotSignedIn);
  auto grant = OpenGrant(ctx.db, user->id, *wheel);
  if (!grant) return OpResult::Fail(err::kNotFound, "no spin of this wheel is granted");
  if (grant->locked) return OpResult::Fail(err::kNotFound, "the granted spin is locked");
  const std::vector<Prize> prizes = PrizesOf(ctx.db, *wheel);
  if (prizes.empty()) return OpResult::Fail(err::kNotFound, "the wheel has no prizes");
  // This reference points into prizes, which must therefore live until the reply is built.
  const Prize& prize = ChoosePrize(prizes);

  Transaction tx(ctx.db);
  auto spend =
      ctx.db.Prepare("UPDATE wheel_grants SET spun_at = ?, prize_id = ? WHERE id = ? AND spun_at IS NULL");
  spend.Bind(1, ctx.now).Bind(2, prize.id).Bind(3, grant->id);
  spend.Run();
  // The update matches only a grant still unspent. If another request took it after OpenGrant read
  // it, no row changes, and returning here leaves the transaction uncommitted and no coins added.
  if (ctx.db.Changes() != 1) return OpResult::Fail(err::kNotFound, "the spin was already taken");
  // The reply carries the balance even for a prize of 0 coins, where it equals the old one and
  // nothing is written.
  const int64_t coins = user->coins + prize.coins;
  if (prize.coins > 0) SetCoins(ctx.db, user->id, coins);
  tx.Commit();
  return OpResult::Ok(
      Json{{"answer", prize.answer}, {"prize_id", std::to_string(prize.id)}, {"new_coins_value", coins}});
}

}  // namespace

// Adds the wheel fields to a poll reply. The three "0" values are set first so the fields are
// present for signed-out users and for those with no open spin.
void AddWheelNotice(OpContext& ctx, Json& reply) {
  reply["show_wheel_id"] = "0";
  reply["lock_wheel"] = "0";
  reply["popup_wheel"] = "0";
  if (!ctx.userId) return;
  // Must run before OpenGrant, so that the first poll already announces the spin it has just
  // granted.
  GrantWelcomeSpin(ctx.db, *ctx.userId, ctx.now);
  auto grant = OpenGrant(ctx.db, *ctx.userId, std::nullopt);
  if (!grant) return;
  reply["show_wheel_id"] = std::to_string(grant->wheel);
  reply["lock_wheel"] = grant->locked ? "1" : "0";
  reply["popup_wheel"] = grant->popup ? "1" : "0";
}

void RegisterWheelArea(Registry& registry) {
  registry.AddSchema(kWheelSchema);
  registry.AddUserTable("wheel_grants", "user_id");
  registry.AddSeed("wheels_v1", SeedWheels);
  registry.AddSeed("demo_wheel_grants_v1", SeedDemoGrants);
  registry.AddOp(OpCode::get_wheel, Access::SignedIn, GetWheel);
  registry.AddOp(OpCode::spin_wheel, Access::SignedIn, SpinWheel);
}

}  // namespace lumora::devserver
