// Public profiles, subscriptions, friends and the black list.
#include <fmt/format.h>

#include "devserver/codec.h"
#include "devserver/ops.h"
#include "devserver/users.h"
#include "devserver/validate.h"

namespace lumora::devserver {
namespace {

// A winner of the demo draws (the winners area numbers them from 500000).
constexpr int64_t kBannedDemoWinner = 500003;

// Rows have a direction: user_id is the one who follows or adds. The pair as primary key is what
// lets the inserts below ignore a repeat. The user_bans table used in this area comes from the
// schema of the comments area.
constexpr const char* kCommunitySchema = R"sql(
CREATE TABLE IF NOT EXISTS subscriptions(
  user_id INTEGER NOT NULL,
  target_id INTEGER NOT NULL,
  created_at INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(user_id, target_id)
);
CREATE TABLE IF NOT EXISTS friends(
  user_id INTEGER NOT NULL,
  friend_id INTEGER NOT NULL,
  PRIMARY KEY(user_id, friend_id)
);
)sql";

// Returns nullopt and sets out on success; otherwise the result is the reply to send and out is
// left alone.
std::optional<OpResult> ReadUserId(const OpContext& ctx, int64_t& out) {
  if (!ctx.Has("user_id")) return OpResult::Bad("user_id: missing");
  auto id = PositiveId(ctx.Value("user_id"));
  if (!id) return OpResult::Bad("user_id: not an id");
  out = *id;
  return std::nullopt;
}

// The city id is kept as text. One that is no positive id gives an empty title without a query,
// and an unknown id gives an empty title too.
std::string CityTitle(Database& db, const std::string& cityId) {
  auto id = PositiveId(cityId);
  if (!id) return {};
  auto st = db.Prepare("SELECT title FROM cities WHERE id = ?");
  st.Bind(1, *id);
  return st.Step() ? st.Text(0) : std::string();
}

// The order of the arguments matters: GetProfile asks in both directions and can get two different
// answers.
bool Follows(Database& db, int64_t user, int64_t target) {
  auto st = db.Prepare("SELECT 1 FROM subscriptions WHERE user_id = ? AND target_id = ?");
  st.Bind(1, user).Bind(2, target);
  return st.Step();
}

// The statement must have one placeholder, for the id, and give its number in the first column.
int64_t CountOf(Database& db, const char* sql, int64_t id) {
  auto st = db.Prepare(sql);
  st.Bind(1, id);
  return st.Step() ? st.Int(0) : 0;
}

// A demo gallery: the first demo accounts have 7, 3 and 2 photos, others none.
Json PhotosOf(const OpContext& ctx, int64_t userId) {
  Json photos = Json::array();
  const int64_t counts[] = {7, 3, 2};
  // The range test guards the array index: user 3 reads counts[2], user 4 gets 0 without touching
  // the array.
  const int64_t n = userId >= 1 && userId <= 3 ? counts[userId - 1] : 0;
  // Ids and pictures are computed, not stored. User 2 gets ids 201 to 203, and the pictures start
  // at (2 * 5 + 0) % 25 + 1 = 11, so play11.jpg to play13.jpg.
  for (int64_t i = 0; i < n; ++i)
    photos.push_back(Json{{"id", std::to_string(userId * 100 + i + 1)},
                          {"url", MediaUrl(ctx, fmt::format("play{}.jpg", (userId * 5 + i) % 25 + 1))}});
  return photos;
}

OpResult GetProfile(OpContext& ctx) {
  int64_t id = 0;
  if (auto bad = ReadUserId(ctx, id)) return *bad;
  auto person = FindPerson(ctx, id);
  if (!person) return OpResult::Fail(err::kNotFound, "user_id: no such user");
  // Profiles are open to readers who are not signed in; for them viewer is 0, which skips both
  // subscription queries and gives "0" twice.
  const int64_t viewer = ctx.userId.value_or(0);
  Json r = Json::object();
  r["user_fio"] = PercentEncode(person->name);
  r["user_photo"] = person->photo;
  r["is_subscribed"] = viewer && Follows(ctx.db, viewer, id) ? "1" : "0";
  r["is_subscribed_to_me"] = viewer && Follows(ctx.db, id, viewer) ? "1" : "0";
  // The field is either a text or the boolean false, not an empty text.
  if (person->instagram.empty())
    r["insta"] = false;
  else
    r["insta"] = person->instagram;
  r["plays_count"] =
      std::to_string(CountOf(ctx.db, "SELECT count(*) FROM play_registrations WHERE user_id = ?", id));
  Json wins = Json::array();
  auto st =
      ctx.db.Prepare("SELECT play_id, prize_title FROM winners WHERE user_id = ? ORDER BY play_date DESC");
  st.Bind(1, id);
  while (st.Step()) {
    // The play id runs through 25 pictures in a circle: play 1 and play 26 both show play1.jpg.
    const std::string picture = MediaUrl(ctx, fmt::format("play{}.jpg", (st.Int(0) - 1) % 25 + 1));
    wins.push_back(Json{
        {"image_preview", picture}, {"image_full", picture}, {"prize_title", PercentEncode(st.Text(1))}});
  }
  // Has to be read before wins is moved into the reply below.
  r["wins_count"] = std::to_string(wins.size());
  // The number sent under this key is how many users follow the profile.
  r["good_deals_count"] =
      std::to_string(CountOf(ctx.db, "SELECT count(*) FROM subscriptions WHERE target_id = ?", id));
  r["wins"] = std::move(wins);
  // What the user uploaded comes first, newest first, then the demo gallery.
  Json photos = UserPhotosJson(ctx, id);
  // The loop keeps the temporary array alive until it ends, so its entries can be moved out.
  for (auto& p : PhotosOf(ctx, id)) photos.push_back(std::move(p));
  r["photos"] = std::move(photos);
  return OpResult::Ok(std::move(r));
}

OpResult Subscribe(OpContext& ctx, bool on) {
  int64_t id = 0;
  if (auto bad = ReadUserId(ctx, id)) return *bad;
  if (id == *ctx.userId) return OpResult::Bad("user_id: the user themself");
  if (!FindPerson(ctx, id)) return OpResult::Fail(err::kNotFound, "user_id: no such user");
  // The third condition of the DELETE, "? >= 0", is there to take ctx.now, so that one chain of
  // binds fits both statements; it holds for any time since 1970. Subscribing twice keeps the
  // first created_at, and with it the place in the lists. Removing a subscription that does not
  // exist changes nothing.
  auto st = ctx.db.Prepare(
      on ? "INSERT OR IGNORE INTO subscriptions(user_id, target_id, created_at) VALUES(?, ?, ?)"
         : "DELETE FROM subscriptions WHERE user_id = ? AND target_id = ? AND ? >= 0");
  st.Bind(1, *ctx.userId).Bind(2, id).Bind(3, ctx.now);
  st.Run();
  // No "user_id" here: the client takes that key of any reply as the signed-in user.
  return OpResult::Ok(Json{{"is_subscribed", on ? "1" : "0"}});
}

// An id FindPerson no longer knows still gets a line, with a name made from the id and an empty
// city and photo, so lists keep their full length.
Json Line(OpContext& ctx, int64_t id) {
  auto person = FindPerson(ctx, id);
  Json line{{"id", std::to_string(id)},
            {"fio", PercentEncode(person ? person->name : fmt::format("Пользователь {}", id))},
            {"city", PercentEncode(person ? person->city : "")},
            {"photo", person ? person->photo : ""}};
  return line;
}

OpResult List(OpContext& ctx, bool mine) {
  Json list = Json::array();
  // The flag picks the side: the signed-in user is matched in one column and the ids come from the
  // other.
  auto st =
      ctx.db.Prepare(mine ? "SELECT target_id FROM subscriptions WHERE user_id = ? ORDER BY created_at DESC"
                          : "SELECT user_id FROM subscriptions WHERE target_id = ? ORDER BY created_at DESC");
  st.Bind(1, *ctx.userId);
  // The ids are collected first, so this query has run to its end before Line and Follows start
  // their own on the same database.
  std::vector<int64_t> ids;
  while (st.Step()) ids.push_back(st.Int(0));
  for (int64_t id : ids) {
    Json line = Line(ctx, id);
    // Tells whether the user follows back. In the user's own subscriptions the answer would be yes
    // on every line, so it is left out there.
    if (!mine) line["is_subscribed"] = Follows(ctx.db, *ctx.userId, id) ? "1" : "0";
    list.push_back(std::move(line));
  }
  return OpResult::Ok(Json{{mine ? "my_subscriptions" : "subscribed_to_me", std::move(list)}});
}

// Writes or removes the signed-in user's row alone; the other person's list does not change.
// Adding twice or removing a stranger succeeds without effect.
OpResult Friend(OpContext& ctx, bool add) {
  int64_t id = 0;
  if (auto bad = ReadUserId(ctx, id)) return *bad;
  if (!FindPerson(ctx, id)) return OpResult::Fail(err::kNotFound, "user_id: no such user");
  auto st = ctx.db.Prepare(add ? "INSERT OR IGNORE INTO friends(user_id, friend_id) VALUES(?, ?)"
                               : "DELETE FROM friends WHERE user_id = ? AND friend_id = ?");
  st.Bind(1, *ctx.userId).Bind(2, id);
  st.Run();
  return OpResult::Ok();
}

OpResult GetFriends(OpContext& ctx) {
  Json list = Json::array();
  // The table keeps no time and the query sets no order, so callers cannot count on one.
  auto st = ctx.db.Prepare("SELECT friend_id FROM friends WHERE user_id = ?");
  st.Bind(1, *ctx.userId);
  std::vector<int64_t> ids;
  while (st.Step()) ids.push_back(st.Int(0));
  for (int64_t id : ids) list.push_back(Line(ctx, id));
  return OpResult::Ok(Json{{"friends", std::move(list)}});
}

OpResult GetBannedUsers(OpContext& ctx) {
  Json list = Json::array();
  // Newest block first. These are the rows BanUser writes.
  auto st = ctx.db.Prepare("SELECT banned_user_id FROM user_bans WHERE user_id = ? ORDER BY created_at DESC");
  st.Bind(1, *ctx.userId);
  std::vector<int64_t> ids;
  while (st.Step()) ids.push_back(st.Int(0));
  for (int64_t id : ids) {
    auto person = FindPerson(ctx, id);
    list.push_back(
        Json{{"user_id", std::to_string(id)},
             {"user_fio", PercentEncode(person ? person->name : fmt::format("Пользователь {}", id))}});
  }
  return OpResult::Ok(Json{{"banned_users", std::move(list)}});
}

std::optional<int64_t> DemoId(Database& db, const char* phone) {
  auto u = FindUserByPhone(db, phone);
  return u ? std::optional<int64_t>(u->id) : std::nullopt;
}

// The second demo account follows the first, which follows the third; the first has blocked a
// demo winner who wrote no comments, so the comment threads stay as they are.
void SeedCommunity(Database& db, const SeedContext& seed) {
  auto a = DemoId(db, "79990000001"), b = DemoId(db, "79990000002"), c = DemoId(db, "79990000003");
  auto follow = [&db, &seed](std::optional<int64_t> from, std::optional<int64_t> to) {
    // A missing demo account drops just the links that need it.
    if (!from || !to) return;
    auto st =
        db.Prepare("INSERT OR IGNORE INTO subscriptions(user_id, target_id, created_at) VALUES(?, ?, ?)");
    st.Bind(1, *from).Bind(2, *to).Bind(3, seed.now);
    st.Run();
  };
  // After these three the first account has two followers, the second and the third, and follows
  // the third back, so both values of "is_subscribed" can be seen in its list.
  follow(b, a);
  follow(a, c);
  follow(c, a);
  if (a) {
    auto st =
        db.Prepare("INSERT OR IGNORE INTO user_bans(user_id, banned_user_id, created_at) VALUES(?, ?, ?)");
    st.Bind(1, *a).Bind(2, kBannedDemoWinner).Bind(3, seed.now);
    st.Run();
  }
}

}  // namespace

// Tries the administration, then accounts, then demo winners. A guest account is passed over and
// is found only if a winner row has the same id. Callers in both areas take nullopt as "no such
// user" or fall back to a made-up name.
std::optional<Person> FindPerson(const OpContext& ctx, int64_t id) {
  if (id == 0) return Person{"Администрация", MediaUrl(ctx, "avatar1.png"), "", ""};
  if (auto u = FindUserById(ctx.db, id); u && !u->guest) {
    std::string name = u->firstName.empty()
                           ? fmt::format("Пользователь {}", id)
                           : (u->surname.empty() ? u->firstName : u->firstName + " " + u->surname);
    // The same formula as AvatarOf, so a person has one face in the profile and in comment
    // threads: id 23 gives (23 - 1) % 10 + 1 = 3, avatar3.png.
    std::string photo =
        !u->photoUrl.empty() ? u->photoUrl : MediaUrl(ctx, fmt::format("avatar{}.png", (id - 1) % 10 + 1));
    return Person{name, photo, CityTitle(ctx.db, u->cityId), u->instagram};
  }
  // Winners of the demo draws have a public face without an account.
  auto st = ctx.db.Prepare("SELECT user_fio, photo, city FROM winners WHERE user_id = ? LIMIT 1");
  st.Bind(1, id);
  if (!st.Step()) return std::nullopt;
  const std::string photo = st.Text(1);
  // A winner's photo is a media file name and needs MediaUrl, while an account's photoUrl is used
  // as it stands. An empty name stays empty, so no address without a file goes out.
  return Person{st.Text(0), photo.empty() ? std::string() : MediaUrl(ctx, photo), st.Text(2), ""};
}

void RegisterCommunityArea(Registry& registry) {
  registry.AddSchema(kCommunitySchema);
  // Entered under both columns, since a user may stand on either side of a subscription; friends
  // below is treated alike.
  registry.AddUserTable("subscriptions", "user_id");
  registry.AddUserTable("subscriptions", "target_id");
  registry.AddUserTable("friends", "user_id");
  registry.AddUserTable("friends", "friend_id");
  registry.AddSeed("demo_community", SeedCommunity);
  registry.AddOp(OpCode::get_profile, Access::Anyone, GetProfile);
  // The small wrappers fix the flag, so one handler serves both operations of a pair and their
  // checks stay the same.
  registry.AddOp(OpCode::subscribe_to_user, Access::SignedIn,
                 [](OpContext& c) { return Subscribe(c, true); });
  registry.AddOp(OpCode::unsubscribe_from_user, Access::SignedIn,
                 [](OpContext& c) { return Subscribe(c, false); });
  registry.AddOp(OpCode::get_my_subscriptions, Access::SignedIn, [](OpContext& c) { return List(c, true); });
  registry.AddOp(OpCode::get_subscribed_to_me, Access::SignedIn, [](OpContext& c) { return List(c, false); });
  registry.AddOp(OpCode::add_friend, Access::SignedIn, [](OpContext& c) { return Friend(c, true); });
  registry.AddOp(OpCode::delete_friend, Access::SignedIn, [](OpContext& c) { return Friend(c, false); });
  registry.AddOp(OpCode::get_friends, Access::SignedIn, GetFriends);
  // The list is served here, but its entries are made by ban_user in the comments area.
  registry.AddOp(OpCode::get_banned_users, Access::SignedIn, GetBannedUsers);
}

}  // namespace lumora::devserver
