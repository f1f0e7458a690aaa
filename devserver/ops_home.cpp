// The home page catalogue: categories, plays and the user's own plays.
#include <fmt/format.h>

#include "devserver/ops.h"

namespace lumora::devserver {
namespace {

constexpr const char* kHomeSchema = R"sql(
CREATE TABLE IF NOT EXISTS play_categories(
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL,
  highlight TEXT NOT NULL DEFAULT '0',
  sort INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS plays(
  id INTEGER PRIMARY KEY,
  category_id INTEGER NOT NULL,
  title TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  rules TEXT NOT NULL DEFAULT '',
  images TEXT NOT NULL DEFAULT '[]',
  partner_id TEXT NOT NULL DEFAULT '',
  start_time INTEGER NOT NULL DEFAULT 0,
  finish_time INTEGER NOT NULL DEFAULT 0,
  finished INTEGER NOT NULL DEFAULT 0,
  sort INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS play_registrations(
  user_id INTEGER NOT NULL,
  play_id INTEGER NOT NULL,
  command_title TEXT NOT NULL DEFAULT '',
  winner INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(user_id, play_id)
);
CREATE TABLE IF NOT EXISTS message_themes(
  id INTEGER PRIMARY KEY,
  target TEXT NOT NULL,
  title TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0
);
)sql";

constexpr int64_t kMinute = 60;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kDay = 24 * kHour;

void SeedCatalogue(Database& db, const SeedContext& seed) {
  const int64_t now = seed.now;
  struct Category {
    int id;
    const char* title;
    const char* highlight;
  };
  static constexpr Category kCategories[] = {
      {1, "Электроника", "1"}, {2, "Путешествия", "0"}, {3, "Для дома", "0"}};
  int sort = 0;
  for (const auto& c : kCategories) {
    auto st = db.Prepare("INSERT OR IGNORE INTO play_categories(id, title, highlight, sort) VALUES(?, ?, ?, ?)");
    st.Bind(1, c.id).Bind(2, c.title).Bind(3, c.highlight).Bind(4, sort++);
    st.Run();
  }

  // Times relative to the first start: some plays begin soon, some later, two are over.
  struct Play {
    int id, category;
    const char* title;
    const char* description;
    const char* rules;
    const char* partner;
    int64_t start, finish;
    int finished;
  };
  const Play plays[] = {
      {1, 1, "Смартфон нового поколения", "Разыгрываем смартфон среди всех участников.",
       "Зарегистрируйтесь до начала розыгрыша. Победитель определяется случайно.", "1", now + 2 * kDay + 5 * kHour,
       now + 3 * kDay, 0},
      {2, 1, "Беспроводные наушники", "Наушники с шумоподавлением.", "Один победитель.", "", now + 90 * kMinute,
       now + kDay, 0},
      {3, 2, "Выходные в Санкт-Петербурге", "Два дня в Санкт-Петербурге на двоих.", "Проезд и проживание включены.",
       "2", now + 5 * kDay, now + 6 * kDay, 0},
      {4, 3, "Робот-пылесос", "Уборка без вашего участия.", "Три победителя.", "", now + 30 * kMinute,
       now + 2 * kHour, 0},
      {5, 2, "Путёвка на море", "Неделя на побережье.", "Розыгрыш завершён.", "2", now - 3 * kDay, now - kDay, 1},
      {6, 3, "Кофемашина", "Кофемашина для дома.", "Розыгрыш завершён.", "", now - 4 * kDay, now - 2 * kDay, 1},
  };
  sort = 0;
  for (const auto& p : plays) {
    auto st = db.Prepare(
        "INSERT OR IGNORE INTO plays(id, category_id, title, description, rules, partner_id, start_time, "
        "finish_time, finished, sort) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.Bind(1, p.id)
        .Bind(2, p.category)
        .Bind(3, p.title)
        .Bind(4, p.description)
        .Bind(5, p.rules)
        .Bind(6, p.partner)
        .Bind(7, p.start)
        .Bind(8, p.finish)
        .Bind(9, p.finished)
        .Bind(10, sort++);
    st.Run();
  }

  struct Theme {
    int id;
    const char* target;
    const char* title;
  };
  static constexpr Theme kThemes[] = {{1, "support", "Вопрос по розыгрышу"},
                                      {2, "support", "Проблема с приложением"},
                                      {3, "director", "Предложение о сотрудничестве"},
                                      {4, "director", "Отзыв о работе сервиса"}};
  sort = 0;
  for (const auto& t : kThemes) {
    auto st = db.Prepare("INSERT OR IGNORE INTO message_themes(id, target, title, sort) VALUES(?, ?, ?, ?)");
    st.Bind(1, t.id).Bind(2, t.target).Bind(3, t.title).Bind(4, sort++);
    st.Run();
  }
}

// The demo user (the first account) is already in one play.
void SeedDemoRegistration(Database& db, const SeedContext& seed) {
  auto st = db.Prepare(
      "INSERT OR IGNORE INTO play_registrations(user_id, play_id, created_at) "
      "SELECT id, 2, ? FROM users WHERE phone = '79990000001'");
  st.Bind(1, seed.now);
  st.Run();
}

Json ImagesOf(const std::string& text) {
  auto parsed = ParseJson(text);
  Json out = Json::array();
  if (parsed && parsed->is_array())
    for (const auto& v : *parsed)
      if (v.is_string()) out.push_back(v);
  return out;
}

Json PlaysJson(Database& db, std::optional<int64_t> user, bool onlyMine) {
  // Without a user the registration join matches nothing (user id -1 never exists).
  std::string sql =
      "SELECT p.id, p.title, p.description, p.images, p.rules, p.category_id, p.finished, p.partner_id, "
      "p.finish_time, p.start_time, r.play_id IS NOT NULL, ifnull(r.command_title, ''), ifnull(r.winner, 0) "
      "FROM plays p LEFT JOIN play_registrations r ON r.play_id = p.id AND r.user_id = ?";
  if (onlyMine) sql += " WHERE r.play_id IS NOT NULL";
  sql += " ORDER BY p.sort, p.id";
  auto st = db.Prepare(sql);
  st.Bind(1, user.value_or(-1));
  Json list = Json::array();
  while (st.Step()) {
    bool registered = st.Int(10) != 0;
    list.push_back(Json{{"id", std::to_string(st.Int(0))},
                        {"title", st.Text(1)},
                        {"description", st.Text(2)},
                        {"images", ImagesOf(st.Text(3))},
                        {"rules", st.Text(4)},
                        {"category_id", std::to_string(st.Int(5))},
                        {"finished", std::to_string(st.Int(6))},
                        {"winner", st.Int(12) != 0 ? "1" : "0"},
                        {"partner_id", st.Text(7)},
                        {"finish_time", std::to_string(st.Int(8))},
                        {"command_title", st.Text(11)},
                        {"start_time", std::to_string(st.Int(9))},
                        {"allow_register", registered || st.Int(6) != 0 ? "0" : "1"}});
  }
  return list;
}

OpResult HomePage(OpContext& ctx) {
  Json r = Json::object();
  r["play_videos"] = Json::array();
  r["bar_code"] = ctx.userId ? fmt::format("{:012d}", *ctx.userId) : std::string();
  r["qr_code"] = ctx.userId ? fmt::format("lumora:user:{}", *ctx.userId) : std::string();
  r["banners"] = Json::array();

  Json categories = Json::array();
  auto cats = ctx.db.Prepare("SELECT id, title, highlight FROM play_categories ORDER BY sort, id");
  while (cats.Step())
    categories.push_back(Json{{"id", std::to_string(cats.Int(0))}, {"title", cats.Text(1)}, {"highlight", cats.Text(2)}});
  r["play_categories"] = std::move(categories);

  r["plays"] = PlaysJson(ctx.db, ctx.userId, false);
  r["my_plays"] = ctx.userId ? PlaysJson(ctx.db, ctx.userId, true) : Json::array();

  Json themes = Json::array();
  auto th = ctx.db.Prepare("SELECT id, target, title FROM message_themes ORDER BY sort, id");
  while (th.Step())
    themes.push_back(Json{{"target", th.Text(1)}, {"title", th.Text(2)}, {"id", std::to_string(th.Int(0))}});
  r["message_themes"] = std::move(themes);
  r["stories_groups"] = Json::array();
  return OpResult::Ok(std::move(r));
}

}  // namespace

void RegisterHomeArea(Registry& registry) {
  registry.AddSchema(kHomeSchema);
  registry.AddUserTable("play_registrations", "user_id");
  registry.AddSeed("catalogue", SeedCatalogue);
  registry.AddSeed("demo_registration", SeedDemoRegistration);
  registry.AddOp(OpCode::home_page, Access::Anyone, HomePage);
}

}  // namespace lumora::devserver
