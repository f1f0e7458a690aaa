// App services: invitation codes and the inviter's reward, partners and their categories, the
// about page, ratings and push subscriptions.
#include <cctype>
#include <string>

#include "devserver/ops.h"
#include "devserver/users.h"
#include "devserver/validate.h"

namespace lumora::devserver {
namespace {

// The keys carry the rules of this area. invitee_id is the primary key of invitations, so a user
// can be invited once, while one inviter may stand in many rows. invite_codes is keyed by the code
// alone, so one user may own several codes. ratings has its own id, which lets a user rate again,
// and push_subscriptions holds one row for a pair of user and subscriber.
constexpr const char* kEngagementSchema = R"sql(
CREATE TABLE IF NOT EXISTS invite_codes(
  code TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS invitations(
  invitee_id INTEGER PRIMARY KEY,
  inviter_id INTEGER NOT NULL,
  code TEXT NOT NULL,
  coins INTEGER NOT NULL,
  credited_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS ratings(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL,
  rate INTEGER NOT NULL,
  text TEXT NOT NULL,
  rated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS push_subscriptions(
  user_id INTEGER NOT NULL,
  subscriber_id TEXT NOT NULL,
  app_id TEXT NOT NULL,
  subscribed_at INTEGER NOT NULL,
  PRIMARY KEY(user_id, subscriber_id)
);
)sql";

// The same reward the notifications poll announces for a friend's registration.
constexpr int64_t kRewardForFriend = 50, kRewardForFriendPremium = 100;
// kMaxCode and kMaxSubscriber are compared with size(), that is bytes, but kMaxFeedback with
// CountCharacters. The error texts below repeat these numbers, so change both together.
constexpr size_t kMaxCode = 64, kMaxFeedback = 2000, kMaxSubscriber = 128;

// Letters, digits, "-" and "_": what the client's short links carry as their code.
bool IsCode(std::string_view code) {
  // The empty code has to be refused here, because the loop below finds nothing wrong with it.
  if (code.empty() || code.size() > kMaxCode) return false;
  // Without the cast a UTF-8 byte above 0x7F would be negative where char is signed, and isalnum
  // is undefined for such values.
  for (char c : code)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
  return true;
}

// The code is the table's primary key, so a single Step finds the one possible row. An empty
// result means the code is unclaimed: SetInviteCode then takes it, while InvitedByCode refuses it.
std::optional<int64_t> CodeOwner(Database& db, const std::string& code) {
  auto st = db.Prepare("SELECT user_id FROM invite_codes WHERE code = ?");
  st.Bind(1, code);
  if (!st.Step()) return std::nullopt;
  return st.Int(0);
}

// ctx.userId is dereferenced here without a test, as in the other handlers registered with
// Access::SignedIn. Registering one of them for Access::Anyone would break that precondition.
OpResult SetInviteCode(OpContext& ctx) {
  const std::string code = ctx.Value("code");
  if (!IsCode(code)) return OpResult::Bad("code: letters, digits, - and _, 1 to 64");
  // Sending one's own code again succeeds without a write, so the first created_at stays. Only a
  // code held by a different user is refused.
  if (auto owner = CodeOwner(ctx.db, code)) {
    if (*owner != *ctx.userId) return OpResult::Fail(19, "code belongs to another user");
    return OpResult::Ok();
  }
  // A new code is added beside the user's earlier ones. Those stay in the table and still lead to
  // the same owner.
  ctx.db.Prepare("INSERT INTO invite_codes(code, user_id, created_at) VALUES(?, ?, ?)")
      .Bind(1, code)
      .Bind(2, *ctx.userId)
      .Bind(3, ctx.now)
      .Step();
  return OpResult::Ok();
}

// Every refusal comes before the first write: malformed code, unknown code, own code, a second
// invitation, a missing inviter. Result 20 stands for something not found and 19 for a code or
// user that may not be used this way.
OpResult InvitedByCode(OpContext& ctx) {
  const std::string code = ctx.Value("code");
  if (!IsCode(code)) return OpResult::Bad("code: letters, digits, - and _, 1 to 64");
  auto owner = CodeOwner(ctx.db, code);
  if (!owner) return OpResult::Fail(20, "no such invitation code");
  if (*owner == *ctx.userId) return OpResult::Fail(19, "own invitation code");
  {
    // The invitee is looked up whatever code was used before, so a second friend's code is refused
    // as well. The braces end the statement's life before the transaction below begins.
    auto st = ctx.db.Prepare("SELECT inviter_id FROM invitations WHERE invitee_id = ?");
    st.Bind(1, *ctx.userId);
    if (st.Step()) return OpResult::Fail(19, "this user was invited already");
  }
  // The code row holds just a user id. The account itself is needed for its balance and its
  // premium state, so a code whose owner can't be found earns nothing.
  auto inviter = FindUserById(ctx.db, *owner);
  if (!inviter) return OpResult::Fail(20, "the inviter's account is gone");
  // The inviter's premium state at this moment decides, not the invitee's. With a balance of 120
  // the inviter ends up with 170, or with 220 when premium.
  const int64_t reward = IsPremium(*inviter, ctx.now) ? kRewardForFriendPremium : kRewardForFriend;
  // The coins and the invitations row belong in one transaction, because that row is what stops
  // the same invitee from being rewarded for twice.
  Transaction tx(ctx.db);
  // SetCoins is given the new total, not the difference, so the reward is added to the balance
  // read above.
  SetCoins(ctx.db, inviter->id, inviter->coins + reward);
  ctx.db
      .Prepare(
          "INSERT INTO invitations(invitee_id, inviter_id, code, coins, credited_at) VALUES(?, ?, ?, ?, ?)")
      .Bind(1, *ctx.userId)
      .Bind(2, inviter->id)
      .Bind(3, code)
      .Bind(4, reward)
      .Bind(5, ctx.now)
      .Step();
  tx.Commit();
  return OpResult::Ok();
}

// The partners of the catalogue's plays (their ids are the plays' partner_id) in three categories.
struct Partner {
  const char* id;
  // Matches an id in the categories list that GetPartners builds.
  const char* category;
  const char* title;
  const char* description;
  // A bare media name; GetPartners makes the address, since that depends on the port being served.
  const char* image;
  // May be empty, as for partner 6, and so may phone and address. The reply still carries the key
  // with an empty string.
  const char* url;
  const char* discount;
  const char* phone;
  const char* address;
};
// SeedCatalogue in ops_home.cpp refers to these ids from its plays, so renumbering a partner means
// changing the plays too.
constexpr Partner kPartners[] = {
    {"1", "1", "ТехноМир", "Сеть магазинов электроники и бытовой техники по всей стране с доставкой на дом.",
     "banner1.jpg", "https://partners.lumora.example/electronics", "10", "+7 800 100-10-10",
     "Москва, ул. Тверская, 1"},
    {"2", "2", "Путешествия Плюс", "Туристическое агентство: туры, билеты и гостиницы.", "banner2.jpg",
     "https://partners.lumora.example/travel", "15", "+7 800 200-20-20", ""},
    {"3", "1", "Уютный дом", "Всё для дома и кухни.", "banner3.jpg", "https://partners.lumora.example/home",
     "5", "", "Санкт-Петербург, Невский пр., 10"},
    {"4", "3", "Красота", "Косметика и уход.", "banner1.jpg", "https://partners.lumora.example/beauty", "20",
     "+7 800 400-40-40", "Казань, ул. Баумана, 4"},
    {"5", "3", "СпортЛайф", "Спортивные товары и инвентарь.", "banner2.jpg",
     "https://partners.lumora.example/sport", "0", "+7 800 500-50-50", ""},
    {"6", "1", "Детский мир чудес", "Игрушки и товары для детей.", "banner3.jpg", "", "7", "", ""},
};

// The reply is built from the constant table without touching the database or the user. The
// validity window is 30 days back and 335 days ahead, 365 in total, and moves with the clock, so a
// partner in this list does not expire. Ids and times go out as strings.
OpResult GetPartners(OpContext& ctx) {
  Json partners = Json::array();
  // A year of validity around the server's clock.
  const int64_t start = ctx.now - 30 * 24 * 3600, end = ctx.now + 335 * 24 * 3600;
  for (const auto& p : kPartners)
    partners.push_back(
        Json{{"id", p.id},
             {"title", p.title},
             {"description", p.description},
             {"image", MediaUrl(ctx, p.image)},
             {"gallery", Json::array({MediaUrl(ctx, "play1.jpg"), MediaUrl(ctx, "play2.jpg")})},
             {"url", p.url},
             {"phone", p.phone},
             {"address", p.address},
             {"discount", p.discount},
             {"category_id", p.category},
             {"start_date", std::to_string(start)},
             {"end_date", std::to_string(end)}});
  Json categories =
      Json::array({Json{{"id", "1"}, {"title", "Для дома"}}, Json{{"id", "2"}, {"title", "Отдых"}},
                   Json{{"id", "3"}, {"title", "Красота и спорт"}},
                   Json{{"id", "4"}, {"title", "Авто"}}});  // no partners: no button
  return OpResult::Ok(Json{{"partners", std::move(partners)}, {"categories", std::move(categories)}});
}

// The text is fixed; video_url alone is computed, since it holds the current port. Links that
// don't exist keep their keys with empty values.
OpResult GetAbout(OpContext& ctx) {
  return OpResult::Ok(Json{
      {"mission", "Дарить радость и призы каждому, кто в нас верит."},
      {"goal", "Сделать розыгрыши честными, прозрачными и доступными без вложений."},
      {"url", "https://lumora.example"},
      {"site", "lumora.example"},
      {"url_youtube", "https://video.lumora.example/channel"},
      {"site_youtube", "Наш видеоканал"},
      {"url_telegram", "https://chat.lumora.example/lumora"},
      {"site_telegram", "Наш канал в мессенджере"},
      {"url_instagram", ""},
      {"site_instagram", ""},
      {"about_project",
       "Lumora — сервис бесплатных розыгрышей призов от партнёров. Участвуйте, приглашайте друзей и "
       "выигрывайте."},
      {"user_agreement", "Пользуясь приложением, вы принимаете пользовательское соглашение."},
      {"privacy_url", "https://lumora.example/privacy"},
      {"user_agreement_url", "https://lumora.example/agreement"},
      {"video_url", MediaUrl(ctx, "demo.mp4")},
  });
}

OpResult RateUs(OpContext& ctx) {
  // PositiveId yields nothing for input it can't accept, and the next line adds the upper bound of
  // 5. The lower bound rests on PositiveId.
  auto rate = PositiveId(ctx.Value("rate"));
  if (!rate || *rate > 5) return OpResult::Bad("rate: 1 to 5");
  // An empty text passes the checks below, so a rating without words is stored with an empty
  // string.
  const std::string text = ctx.Value("text");
  // Line breaks are welcome in a review; other control characters are not.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r' && c != '\t')
      return OpResult::Bad("text: control characters");
  // Counted in characters because a Cyrillic letter takes two bytes in UTF-8: 2000 such letters
  // have a size() of 4000 and must still fit.
  if (CountCharacters(text) > kMaxFeedback) return OpResult::Bad("text: at most 2000 characters");
  ctx.db.Prepare("INSERT INTO ratings(user_id, rate, text, rated_at) VALUES(?, ?, ?, ?)")
      .Bind(1, *ctx.userId)
      .Bind(2, *rate)
      .Bind(3, text)
      .Bind(4, ctx.now)
      .Step();
  return OpResult::Ok();
}

OpResult SubscribeToPush(OpContext& ctx) {
  const std::string subscriber = ctx.Value("subscriber_id"), app = ctx.Value("app_id");
  // These lengths are in bytes, unlike the review's limit above.
  if (subscriber.empty() || subscriber.size() > kMaxSubscriber || !IsCleanText(subscriber))
    return OpResult::Bad("subscriber_id: 1 to 128 characters");
  if (app.empty() || app.size() > kMaxSubscriber || !IsCleanText(app))
    return OpResult::Bad("app_id: 1 to 128 characters");
  // Replacing on the key (user_id, subscriber_id) makes a repeated subscription refresh app_id and
  // the time instead of failing. The same subscriber under another user gets a separate row.
  ctx.db
      .Prepare(
          "INSERT OR REPLACE INTO push_subscriptions(user_id, subscriber_id, app_id, subscribed_at) "
          "VALUES(?, ?, ?, ?)")
      .Bind(1, *ctx.userId)
      .Bind(2, subscriber)
      .Bind(3, app)
      .Bind(4, ctx.now)
      .Step();
  return OpResult::Ok();
}

}  // namespace

// Each table is registered with the column that holds its user's id; for invitations that is the
// invitee, not the inviter. GetPartners and GetAbout are open to anyone because neither reads
// ctx.userId.
void RegisterEngagementArea(Registry& registry) {
  registry.AddSchema(kEngagementSchema);
  registry.AddUserTable("invite_codes", "user_id");
  registry.AddUserTable("invitations", "invitee_id");
  registry.AddUserTable("ratings", "user_id");
  registry.AddUserTable("push_subscriptions", "user_id");
  registry.AddOp(OpCode::set_invite_code, Access::SignedIn, SetInviteCode);
  registry.AddOp(OpCode::invited_by_code, Access::SignedIn, InvitedByCode);
  registry.AddOp(OpCode::get_partners, Access::Anyone, GetPartners);
  registry.AddOp(OpCode::get_aboout, Access::Anyone, GetAbout);
  registry.AddOp(OpCode::rate_us, Access::SignedIn, RateUs);
  registry.AddOp(OpCode::subscribe_to_push, Access::SignedIn, SubscribeToPush);
}

}  // namespace lumora::devserver
