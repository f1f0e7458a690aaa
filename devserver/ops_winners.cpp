// Winners, rewards and delivery orders. The plays area reads both tables: `winners` (one row a
// winner of a play, command_title set for a team) for a play's winners, and `delivery_orders`
// (one row a user's order for a won play) for whether the delivery of a play was ordered.
#include <fmt/format.h>

#include "devserver/ops.h"
#include "devserver/validate.h"

namespace lumora::devserver {
namespace {

// A winner's name, city and prize title are stored as text in the row, so the list is read without
// joining users or plays. links holds a JSON array as text. The primary key of delivery_orders
// allows one order per user and play, while winners has no such rule.
constexpr const char* kWinnersSchema = R"sql(
CREATE TABLE IF NOT EXISTS winners(
  id INTEGER PRIMARY KEY,
  play_id INTEGER NOT NULL,
  user_id INTEGER NOT NULL,
  user_fio TEXT NOT NULL,
  city TEXT NOT NULL DEFAULT '',
  prize_title TEXT NOT NULL DEFAULT '',
  photo TEXT NOT NULL DEFAULT '',
  links TEXT NOT NULL DEFAULT '[]',
  command_title TEXT NOT NULL DEFAULT '',
  play_date INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS winners_by_play ON winners(play_id);
CREATE TABLE IF NOT EXISTS delivery_orders(
  user_id INTEGER NOT NULL,
  play_id INTEGER NOT NULL,
  self_delivery INTEGER NOT NULL,
  city TEXT NOT NULL DEFAULT '',
  street TEXT NOT NULL DEFAULT '',
  building TEXT NOT NULL DEFAULT '',
  corp TEXT NOT NULL DEFAULT '',
  flat TEXT NOT NULL DEFAULT '',
  zip_code TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(user_id, play_id)
);
)sql";

// Winner ids of the generated demo winners start here; no account has them.
constexpr int64_t kDemoWinnerIds = 500000;
// The generated winners take the user ids 500000 to 500149.
constexpr int kDemoWinners = 150;
constexpr int kAvatars = 10;

// Demo winners of the finished plays, newest first, with avatars, some without a photo and some
// with links; the first demo account is among the winners of the play it won.
void SeedWinners(Database& db, const SeedContext&) {
  struct Person {
    const char* first;
    const char* surname;
  };
  static constexpr Person kPeople[] = {
      {"Анна", "Смирнова"},      {"Иван", "Петров"},     {"Мария", "Кузнецова"},     {"Алексей", "Соколов"},
      {"Елена", "Попова"},       {"Дмитрий", "Лебедев"}, {"Ольга", "Козлова"},       {"Сергей", "Новиков"},
      {"Наталья", "Морозова"},   {"Андрей", "Волков"},   {"Татьяна", "Зайцева"},     {"Михаил", "Павлов"},
      {"Юлия", "Семёнова"},      {"Николай", "Голубев"}, {"Ирина", "Виноградова"},   {"Павел", "Богданов"},
      {"Светлана", "Воробьёва"}, {"Артём", "Фёдоров"},   {"Екатерина", "Михайлова"}, {"Роман", "Беляев"}};
  static constexpr const char* kCities[] = {
      "Москва", "Санкт-Петербург", "Казань", "Новосибирск", "Екатеринбург", "Самара", "Нижний Новгород",
      "Омск",   "Ростов-на-Дону",  "Уфа",    "Красноярск",  "Пермь"};
  struct Won {
    int64_t id;
    std::string title;
    int64_t finish;
  };
  std::vector<Won> plays;
  auto st =
      db.Prepare("SELECT id, title, finish_time FROM plays WHERE finished = 1 ORDER BY finish_time DESC, id");
  while (st.Step()) plays.push_back({st.Int(0), st.Text(1), st.Int(2)});
  // Without a finished play there is nothing to attach winners to, and the modulo by plays.size()
  // below would divide by zero.
  if (plays.empty()) return;

  auto insert = [&db](int64_t play, int64_t user, const std::string& fio, const std::string& city,
                      const std::string& prize, const std::string& photo, const std::string& links,
                      int64_t date) {
    auto ins = db.Prepare(
        "INSERT INTO winners(play_id, user_id, user_fio, city, prize_title, photo, links, play_date) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    ins.Bind(1, play).Bind(2, user).Bind(3, fio).Bind(4, city).Bind(5, prize).Bind(6, photo).Bind(7, links);
    ins.Bind(8, date);
    ins.Run();
  };

  // The first demo account is a winner of the plays its registrations say it won.
  struct DemoWin {
    int64_t user, play;
    std::string fio, title;
    int64_t finish;
  };
  std::vector<DemoWin> demoWins;
  // The name is trimmed so that an account with only one of the two parts gets no stray space, and
  // one with neither gives an empty string, which the last loop replaces with a general word.
  auto demo = db.Prepare(
      "SELECT u.id, r.play_id, trim(u.surname || ' ' || u.first_name), p.title, p.finish_time FROM users u "
      "JOIN play_registrations r ON r.user_id = u.id AND r.winner = 1 JOIN plays p ON p.id = r.play_id "
      "WHERE u.phone = '79990000001'");
  while (demo.Step()) demoWins.push_back({demo.Int(0), demo.Int(1), demo.Text(2), demo.Text(3), demo.Int(4)});

  // Everything about a row follows from n, so the same plays give the same list each time. n %
  // plays.size() chooses the play and n / plays.size() the round: with 4 finished plays, row 9
  // belongs to plays[1] in round 2 and is dated two weeks before that play finished.
  for (int n = 0; n < kDemoWinners; ++n) {
    const Won& play = plays[static_cast<size_t>(n) % plays.size()];
    const Person& who = kPeople[static_cast<size_t>(n) % std::size(kPeople)];
    const std::string fio = fmt::format("{} {}", who.surname, who.first);
    // 7 shares no factor with the 12 cities, so twelve rows in a row visit each city once, in an
    // order unlike that of the names.
    const std::string city = kCities[static_cast<size_t>(n * 7) % std::size(kCities)];
    // Rows 4, 13, 22 and so on have no photo. The others cycle through avatar1.png to
    // avatar10.png; row 12 gets avatar3.png.
    const std::string photo = n % 9 == 4 ? std::string() : fmt::format("avatar{}.png", n % kAvatars + 1);
    Json links = Json::array();
    // Row 5 gets one link, rows 1 and 9 get two, the second with an empty url, and rows such as 0
    // or 2 keep an empty array. The client thus meets each of these cases.
    if (n % 4 == 1)
      links.push_back(Json{{"site", "VK"}, {"url", fmt::format("https://vk.example/winner{}", n)}});
    if (n % 8 == 1) links.push_back(Json{{"site", "Instagram"}, {"url", ""}});
    // Older entries for later rows: a week of draws per round through the plays.
    const int64_t date = play.finish - (n / static_cast<int>(plays.size())) * 7 * 24 * 3600;
    insert(play.id, kDemoWinnerIds + n, fio, city, play.title, photo, Dump(links), date);
  }
  // Inserted last, so these rows have higher ids and come after generated winners of the same
  // date.
  for (const auto& w : demoWins)
    insert(w.play, w.user, w.fio.empty() ? "Победитель" : w.fio, "Москва", w.title, "avatar1.png", "[]",
           w.finish);
}

// A non-negative decimal of at most 9 digits, else nullopt.
std::optional<int64_t> Count(std::string_view text) {
  // Zero is accepted here on its own because an offset of 0 is valid, while PositiveId is meant
  // for values from 1 up.
  if (text == "0") return 0;
  return PositiveId(text);
}

// Returns one page of the list, newest first, along with the size of the whole list. With 150
// winners, offset 140 and limit 20 give 10 entries and a total of "150".
OpResult GetWinnersOp(OpContext& ctx) {
  // A negative LIMIT means no limit in SQLite, so leaving the parameter out returns all rows from
  // the offset on. The OFFSET clause needs a LIMIT before it, hence a value rather than a second
  // query.
  int64_t offset = 0, limit = -1;
  if (ctx.Has("offset")) {
    auto v = Count(ctx.Value("offset"));
    if (!v) return OpResult::Bad("offset is not a count");
    offset = *v;
  }
  if (ctx.Has("limit")) {
    auto v = PositiveId(ctx.Value("limit"));
    if (!v || *v > 1000) return OpResult::Bad("limit is not 1 to 1000");
    limit = *v;
  }
  Json list = Json::array();
  // Many winners share a play_date; the id settles their order, so that consecutive pages neither
  // repeat nor skip a row while the table is unchanged.
  auto st = ctx.db.Prepare(
      "SELECT user_fio, city, play_date, prize_title, user_id, photo, links FROM winners "
      "ORDER BY play_date DESC, id LIMIT ? OFFSET ?");
  st.Bind(1, limit).Bind(2, offset);
  while (st.Step()) {
    const std::string photo = st.Text(5);
    Json entry{{"user_fio", st.Text(0)},
               {"city", st.Text(1)},
               {"play_date", std::to_string(st.Int(2))},
               {"prize_title", st.Text(3)},
               {"user_id", std::to_string(st.Int(4))},
               {"photo", photo.empty() ? std::string() : MediaUrl(ctx, photo)}};
    // The links key is sent only for a non-empty array. Text that does not parse or holds
    // something else drops the key, not the winner.
    auto links = ParseJson(st.Text(6));
    if (links && links->is_array() && !links->empty()) entry["links"] = *links;
    list.push_back(std::move(entry));
  }
  auto total = ctx.db.Prepare("SELECT count(*) FROM winners");
  Json r{{"winners", std::move(list)}, {"total", total.Step() ? std::to_string(total.Int(0)) : "0"}};
  return OpResult::Ok(std::move(r));
}

// True for empty text as well, since the search then finds nothing.
bool Blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// Checks bytes, so only six ASCII digits pass; leading zeros are fine, as the code is kept as
// text.
bool IsZip(std::string_view text) {
  if (text.size() != 6) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Checks the input first, then that the user won the play, then that no order exists, and only
// then writes. An order is not changed afterwards: a second request for the same play is refused.
// ctx.userId is read without a check, so the operation must stay registered as SignedIn.
OpResult OrderDelivery(OpContext& ctx) {
  auto playId = PositiveId(ctx.Value("play_id"));
  if (!playId) return OpResult::Bad("play_id is not an id");
  const std::string self = ctx.Value("self_delivery");
  if (self != "0" && self != "1") return OpResult::Bad("self_delivery is not 0 or 1");
  // The order here is relied on twice: by the index list of required fields and by the insert,
  // which binds values to columns 4 to 9 in this sequence. A new key has to be added in all three
  // places.
  static constexpr const char* kKeys[] = {"city", "street", "building", "corp", "flat", "zip_code"};
  std::vector<std::string> values;
  for (const char* key : kKeys) {
    std::string v = ctx.Value(key);
    // Applies to both kinds of delivery, because the address fields are stored even for
    // self-delivery. Empty values pass here; whether one is required is decided next.
    if (!v.empty() && (!IsCleanText(v) || CountCharacters(v) > 128))
      return OpResult::Bad(fmt::format("{} is not a short text", key));
    values.push_back(std::move(v));
  }
  if (self == "0") {
    // City, street, building and zip code. corp and flat may stay empty, as not every address has
    // them.
    for (size_t i : {0u, 1u, 2u, 5u})
      if (Blank(values[i])) return OpResult::Bad(fmt::format("{} is required by post", kKeys[i]));
    if (!IsZip(values[5])) return OpResult::Bad("zip_code is not 6 digits");
  }
  auto won =
      ctx.db.Prepare("SELECT 1 FROM play_registrations WHERE user_id = ? AND play_id = ? AND winner = 1");
  won.Bind(1, *ctx.userId).Bind(2, *playId);
  if (!won.Step()) return OpResult::Fail(err::kNotFound, "the user did not win this play");
  auto ordered = ctx.db.Prepare("SELECT 1 FROM delivery_orders WHERE user_id = ? AND play_id = ?");
  ordered.Bind(1, *ctx.userId).Bind(2, *playId);
  if (ordered.Step()) return OpResult::Bad("delivery already ordered");
  auto ins = ctx.db.Prepare(
      "INSERT INTO delivery_orders(user_id, play_id, self_delivery, city, street, building, corp, flat, "
      "zip_code, "
      "created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  ins.Bind(1, *ctx.userId).Bind(2, *playId).Bind(3, self == "1" ? 1 : 0);
  // values[0] goes to parameter 4 (city) and values[5] to parameter 9 (zip_code), which leaves 10
  // for created_at.
  for (int i = 0; i < 6; ++i) ins.Bind(4 + i, values[static_cast<size_t>(i)]);
  ins.Bind(10, ctx.now);
  ins.Run();
  return OpResult::Ok(Json{{"delivery_ordered", "1"}});
}

}  // namespace

void RegisterWinnersArea(Registry& registry) {
  registry.AddSchema(kWinnersSchema);
  registry.AddUserTable("delivery_orders", "user_id");
  // A deleted account's name leaves the public list too.
  registry.AddUserTable("winners", "user_id");
  registry.AddSeed("demo_winners_v1", SeedWinners);
  registry.AddOp(OpCode::get_winners, Access::Anyone, GetWinnersOp);
  registry.AddOp(OpCode::order_delivery, Access::SignedIn, OrderDelivery);
}

}  // namespace lumora::devserver
