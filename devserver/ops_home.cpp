// The home page catalogue: categories, plays, the user's own plays, adverts between the cards,
// story groups, banners, bonus-card codes and the message themes.
#include <fmt/format.h>

#include "devserver/ops.h"

namespace lumora::devserver {
namespace {

// plays.images holds a JSON array as text, which MediaList reads back. Times are in seconds, and
// finished is a stored flag rather than something worked out from finish_time. The primary key of
// play_registrations allows one registration per user and play, and PlaysJson relies on this to
// get one row per play. No foreign keys are declared, so category_id and play_id must be kept
// matching by the code that writes them.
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

// Units in seconds, the same as the stored times: kDay is 24 * 60 * 60 = 86400.
constexpr int64_t kMinute = 60;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kDay = 24 * kHour;

// Unlike adverts and story groups, home_banners has no sort column, so banners are ordered by id.
// The media column of home_adverts may name a video or a picture.
constexpr const char* kHomeExtraSchema = R"sql(
CREATE TABLE IF NOT EXISTS home_adverts(
  id INTEGER PRIMARY KEY,
  media TEXT NOT NULL,
  link TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  sort INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS story_groups(
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL,
  image TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS home_banners(
  id INTEGER PRIMARY KEY,
  image TEXT NOT NULL,
  link TEXT NOT NULL DEFAULT ''
);
)sql";

// Pictures and videos are stored as media names ("play3.jpg"); replies carry full addresses.
// Times are relative to the first start: some plays begin within the minute, within the hour,
// within the day or days ahead, some have begun, some are over. Category 7 holds only finished
// plays (its panel stays hidden) and category 8 none (no panel at all).
void SeedCatalogue(Database& db, const SeedContext& seed) {
  // One reading of the clock serves the whole catalogue, so the distances between plays are
  // exactly those written below.
  const int64_t now = seed.now;
  struct Category {
    int id;
    const char* title;
    // Kept as the text "1" or "0", because HomePage passes the column on unchanged.
    const char* highlight;
  };
  // The ids are what Play::category refers to below. The order of the array becomes the order on
  // the page through the sort column.
  static constexpr Category kCategories[] = {{1, "Электроника", "1"},   {2, "Путешествия", "0"},
                                             {3, "Для дома", "0"},      {4, "Красота и здоровье", "0"},
                                             {5, "Спорт и отдых", "1"}, {6, "Детям", "0"},
                                             {7, "Архив акций", "0"},   {8, "Скоро в розыгрыше", "0"}};
  // This counter is set back to 0 before each table that has a sort column, so every table is
  // numbered from 0 in array order: category 1 gets 0 and category 8 gets 7.
  int sort = 0;
  for (const auto& c : kCategories) {
    // The ids are fixed, so running the seed over existing rows overwrites them instead of adding
    // copies. Rows with other ids are left alone.
    auto st =
        db.Prepare("INSERT OR REPLACE INTO play_categories(id, title, highlight, sort) VALUES(?, ?, ?, ?)");
    st.Bind(1, c.id).Bind(2, c.title).Bind(3, c.highlight).Bind(4, sort++);
    st.Run();
  }

  struct Play {
    int id, category;
    const char* title;
    const char* description;
    const char* rules;
    // An id from kPartners in ops_engagement.cpp, or "" for a play without a partner.
    const char* partner;
    const char* firstMedia;  // "" for the play's own picture
    // Absolute times in seconds, already added to now.
    int64_t start, finish;
    // Set by hand to agree with the times: the six plays marked 1 (5, 6, 16, 23, 24 and 25) have a
    // finish before now, and the others end after it.
    int finished;
  };
  // This table can't be static constexpr like the others, since its times depend on now. It covers
  // the different states on purpose of the offsets: play 7 starts 45 seconds after seeding, play 9
  // began two hours before it and runs five hours more, and play 5 ended a day earlier.
  const Play plays[] = {
      {1, 1, "Смартфон нового поколения", "Разыгрываем смартфон среди всех участников.",
       "Зарегистрируйтесь до начала розыгрыша. Победитель определяется случайно.", "1", "",
       now + 2 * kDay + 5 * kHour, now + 3 * kDay, 0},
      {2, 1, "Беспроводные наушники", "Наушники с шумоподавлением.", "Один победитель.", "", "",
       now + 90 * kMinute, now + kDay, 0},
      {3, 2, "Выходные в Санкт-Петербурге", "Два дня в Санкт-Петербурге на двоих.",
       "Проезд и проживание включены.", "2", "", now + 5 * kDay, now + 6 * kDay, 0},
      {4, 3, "Робот-пылесос", "Уборка без вашего участия.", "Три победителя.", "", "", now + 30 * kMinute,
       now + 2 * kHour, 0},
      {5, 2, "Путёвка на море", "Неделя на побережье.", "Розыгрыш завершён.", "2", "", now - 3 * kDay,
       now - kDay, 1},
      {6, 3, "Кофемашина", "Кофемашина для дома.", "Розыгрыш завершён.", "", "", now - 4 * kDay,
       now - 2 * kDay, 1},
      {7, 1, "Умные часы", "Часы с пульсометром и GPS.", "Пять победителей.", "1", "demo.mp4", now + 45,
       now + 2 * kDay, 0},
      {8, 1, "Игровая приставка", "Новая приставка и две игры.", "Один победитель.", "", "", now + 7 * kDay,
       now + 8 * kDay, 0},
      {9, 1, "Планшет для учёбы", "Планшет с чехлом и стилусом.", "Два победителя.", "1", "", now - 2 * kHour,
       now + 5 * kHour, 0},
      {10, 2, "Поездка в Казань", "Три дня в Казани с экскурсиями.", "Для участников старше 18 лет.", "2", "",
       now + 3 * kDay, now + 4 * kDay, 0},
      {11, 2, "Сертификат на авиабилеты", "Сертификат на 20 000 рублей.", "Один победитель.", "", "demo.mp4",
       now + 20 * kHour, now + 2 * kDay, 0},
      {12, 3, "Набор посуды", "Кастрюли и сковорода с антипригарным покрытием.", "Три победителя.", "3", "",
       now + 4 * kHour, now + kDay, 0},
      {13, 3, "Умная колонка", "Колонка с голосовым помощником.", "Десять победителей.", "3", "",
       now + 55 * kMinute, now + 10 * kHour, 0},
      {14, 4, "Набор косметики", "Уход за кожей на каждый день.", "Пять победителей.", "4", "",
       now + 6 * kHour, now + kDay, 0},
      {15, 4, "Сертификат в спа-салон", "День отдыха в спа-салоне.", "Два победителя.", "4", "",
       now + 2 * kDay, now + 3 * kDay, 0},
      {16, 4, "Электрическая зубная щётка", "Щётка с тремя режимами.", "Розыгрыш завершён.", "", "",
       now - 6 * kDay, now - 5 * kDay, 1},
      {17, 5, "Горный велосипед", "Велосипед с алюминиевой рамой.", "Один победитель.", "5", "demo.mp4",
       now + 26 * kHour, now + 3 * kDay, 0},
      {18, 5, "Абонемент в фитнес-клуб", "Годовой абонемент.", "Три победителя.", "5", "", now + 10 * kMinute,
       now + 3 * kHour, 0},
      {19, 5, "Палатка для похода", "Четырёхместная палатка.", "Два победителя.", "", "", now - kHour,
       now + 12 * kHour, 0},
      {20, 6, "Конструктор", "Большой набор для юных инженеров.", "Пять победителей.", "6", "",
       now + 3 * kHour, now + kDay, 0},
      {21, 6, "Детский самокат", "Самокат со светящимися колёсами.", "Три победителя.", "6", "",
       now + 4 * kDay, now + 5 * kDay, 0},
      {22, 6, "Набор для рисования", "Краски, кисти и альбом.", "Десять победителей.", "", "",
       now + 15 * kMinute, now + 2 * kHour, 0},
      {23, 7, "Телевизор 55 дюймов", "Телевизор с поддержкой 4K.", "Розыгрыш завершён.", "1", "",
       now - 10 * kDay, now - 9 * kDay, 1},
      {24, 7, "Электросамокат", "Самокат с запасом хода 30 км.", "Розыгрыш завершён.", "5", "",
       now - 12 * kDay, now - 11 * kDay, 1},
      {25, 7, "Сертификат в книжный магазин", "Сертификат на 5 000 рублей.", "Розыгрыш завершён.", "", "",
       now - 8 * kDay, now - 7 * kDay, 1},
  };
  sort = 0;
  for (const auto& p : plays) {
    // The array's order is the order of the media in the reply. Play 7 gets
    // ["demo.mp4","play7.jpg"] and play 1 just ["play1.jpg"].
    Json images = Json::array();
    // Tests the first character, not the pointer, so "" means no extra media. A null here would be
    // dereferenced, so the field must always be set.
    if (*p.firstMedia) images.push_back(p.firstMedia);
    // The number is the play's id. MakeAll draws play1.jpg to play25.jpg, so a play with id 26
    // would also need a higher count there.
    images.push_back(fmt::format("play{}.jpg", p.id));
    auto st = db.Prepare(
        "INSERT OR REPLACE INTO plays(id, category_id, title, description, rules, images, partner_id, "
        "start_time, "
        "finish_time, finished, sort) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The positions follow the column list above: start_time is 8 and finish_time is 9. Both are
    // integers, so swapping them would raise no error.
    st.Bind(1, p.id)
        .Bind(2, p.category)
        .Bind(3, p.title)
        .Bind(4, p.description)
        .Bind(5, p.rules)
        .Bind(6, Dump(images))
        .Bind(7, p.partner)
        .Bind(8, p.start)
        .Bind(9, p.finish)
        .Bind(10, p.finished)
        .Bind(11, sort++);
    st.Run();
  }

  struct Theme {
    int id;
    // Either "support" or "director", passed on to the client as it stands.
    const char* target;
    const char* title;
  };
  // Numbering runs across both targets, so theme 5 gets sort 4 and comes after the director's
  // themes although it belongs to support.
  static constexpr Theme kThemes[] = {{1, "support", "Вопрос по розыгрышу"},
                                      {2, "support", "Проблема с приложением"},
                                      {3, "director", "Предложение о сотрудничестве"},
                                      {4, "director", "Отзыв о работе сервиса"},
                                      {5, "support", "Доставка приза"}};
  sort = 0;
  for (const auto& t : kThemes) {
    auto st = db.Prepare("INSERT OR REPLACE INTO message_themes(id, target, title, sort) VALUES(?, ?, ?, ?)");
    st.Bind(1, t.id).Bind(2, t.target).Bind(3, t.title).Bind(4, sort++);
    st.Run();
  }

  struct Advert {
    int id;
    // A video or a picture: the first advert is an mp4, the other two are jpg banners.
    const char* media;
    const char* link;
    const char* description;
  };
  static constexpr Advert kAdverts[] = {
      {1, "ad1.mp4", "https://partners.lumora.example/electronics", "Скидки на электронику до 30%"},
      {2, "banner1.jpg", "https://partners.lumora.example/travel", "Путешествуйте выгодно с нашим партнёром"},
      {3, "banner2.jpg", "https://partners.lumora.example/sport", "Всё для спорта со скидкой"}};
  sort = 0;
  for (const auto& a : kAdverts) {
    auto st = db.Prepare(
        "INSERT OR REPLACE INTO home_adverts(id, media, link, description, sort) VALUES(?, ?, ?, ?, ?)");
    st.Bind(1, a.id).Bind(2, a.media).Bind(3, a.link).Bind(4, a.description).Bind(5, sort++);
    st.Run();
  }

  struct Story {
    int id;
    const char* title;
    const char* image;
  };
  // The pictures are two of the six story files that MakeAll draws.
  static constexpr Story kStories[] = {{1, "Победители недели", "story1.jpg"},
                                       {2, "Как участвовать", "story4.jpg"}};
  sort = 0;
  for (const auto& g : kStories) {
    auto st = db.Prepare("INSERT OR REPLACE INTO story_groups(id, title, image, sort) VALUES(?, ?, ?, ?)");
    st.Bind(1, g.id).Bind(2, g.title).Bind(3, g.image).Bind(4, sort++);
    st.Run();
  }
  // The fixed id 1 keeps this at one row however often the seed runs. The link is empty, so the
  // banner leads nowhere.
  auto banner =
      db.Prepare("INSERT OR REPLACE INTO home_banners(id, image, link) VALUES(1, 'banner3.jpg', '')");
  banner.Run();
}

// The demo user (the first account) is in two plays that have not begun and won a finished one.
void SeedDemoRegistration(Database& db, const SeedContext& seed) {
  // A play id and whether the user won it. command_title is not given, so it falls back to the
  // schema's empty default.
  struct Entry {
    int play;
    int winner;
  };
  // At seeding, play 2 starts in 90 minutes and play 13 in 55, while play 5 is finished and
  // carries the win.
  static constexpr Entry kEntries[] = {{2, 0}, {13, 0}, {5, 1}};
  for (const auto& e : kEntries) {
    // The user id comes from the SELECT, so without an account under this phone no row is added
    // and nothing fails. OR IGNORE keeps a registration that already exists, whereas OR REPLACE
    // would reset its winner flag and team title.
    auto st = db.Prepare(
        "INSERT OR IGNORE INTO play_registrations(user_id, play_id, winner, created_at) "
        "SELECT id, ?, ?, ? FROM users WHERE phone = '79990000001'");
    st.Bind(1, e.play).Bind(2, e.winner).Bind(3, seed.now);
    st.Run();
  }
}

// Turns the stored array of media names into addresses. Text that doesn't parse or isn't an array
// gives an empty list, and elements that aren't strings are skipped, so one odd row can't spoil
// the whole page.
Json MediaList(const OpContext& ctx, const std::string& text) {
  auto parsed = ParseJson(text);
  Json out = Json::array();
  if (parsed && parsed->is_array())
    for (const auto& v : *parsed)
      if (v.is_string()) out.push_back(MediaUrl(ctx, v.get<std::string>()));
  return out;
}

// One query serves both lists on the home page. The user is tested in the join's ON clause, so
// plays without a registration survive with nulls; in a WHERE clause the same test would drop them
// from the full list.
Json PlaysJson(const OpContext& ctx, std::optional<int64_t> user, bool onlyMine) {
  // Without a user the registration join matches nothing (user id -1 never exists).
  std::string sql =
      "SELECT p.id, p.title, p.description, p.images, p.rules, p.category_id, p.finished, p.partner_id, "
      "p.finish_time, p.start_time, r.play_id IS NOT NULL, ifnull(r.command_title, ''), ifnull(r.winner, 0) "
      "FROM plays p LEFT JOIN play_registrations r ON r.play_id = p.id AND r.user_id = ?";
  // After the join a null play_id means the user isn't registered, so this leaves just the user's
  // own plays.
  if (onlyMine) sql += " WHERE r.play_id IS NOT NULL";
  // The id settles the order of plays with an equal sort value, which keeps the list the same from
  // call to call.
  sql += " ORDER BY p.sort, p.id";
  auto st = ctx.db.Prepare(sql);
  st.Bind(1, user.value_or(-1));
  Json list = Json::array();
  while (st.Step()) {
    // Columns are read by their position in the SELECT, counted from 0, and 10 is the test for a
    // registration. A column added in the middle would shift the later reads.
    bool registered = st.Int(10) != 0;
    // Numbers and flags go out as strings. allow_register is "0" for a play that the user has
    // joined or that is finished. For the seeded demo user play 2 gives "0" as already joined,
    // play 5 gives "0" with winner "1", and play 1 gives "1".
    list.push_back(Json{{"id", std::to_string(st.Int(0))},
                        {"title", st.Text(1)},
                        {"description", st.Text(2)},
                        {"images", MediaList(ctx, st.Text(3))},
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

// Works with and without a signed-in user. Shared content is the same for both; the codes, the
// registration marks and my_plays depend on ctx.userId, which must be tested before use here.
OpResult HomePage(OpContext& ctx) {
  Json r = Json::object();
  Json ads = Json::array();
  auto ad = ctx.db.Prepare("SELECT media, link, description FROM home_adverts ORDER BY sort, id");
  // The key is "video" even when the advert is a picture, so the client has to tell them apart by
  // the media itself.
  while (ad.Step())
    ads.push_back(
        Json{{"video", MediaUrl(ctx, ad.Text(0))}, {"link", ad.Text(1)}, {"description", ad.Text(2)}});
  r["play_videos"] = std::move(ads);
  // Padded with zeros to 12 digits: user 42 gets "000000000042". The width is a minimum, so a
  // longer id is not cut. Signed-out visitors get empty strings for both codes.
  r["bar_code"] = ctx.userId ? fmt::format("{:012d}", *ctx.userId) : std::string();
  r["qr_code"] = ctx.userId ? fmt::format("lumora:user:{}", *ctx.userId) : std::string();
  Json banners = Json::array();
  auto b = ctx.db.Prepare("SELECT id, image, link FROM home_banners ORDER BY id");
  while (b.Step())
    banners.push_back(
        Json{{"id", std::to_string(b.Int(0))}, {"image", MediaUrl(ctx, b.Text(1))}, {"link", b.Text(2)}});
  r["banners"] = std::move(banners);

  Json categories = Json::array();
  // Categories are sent whether or not they hold plays; the seeded category 8 appears here with
  // none.
  auto cats = ctx.db.Prepare("SELECT id, title, highlight FROM play_categories ORDER BY sort, id");
  while (cats.Step())
    categories.push_back(
        Json{{"id", std::to_string(cats.Int(0))}, {"title", cats.Text(1)}, {"highlight", cats.Text(2)}});
  r["play_categories"] = std::move(categories);

  r["plays"] = PlaysJson(ctx, ctx.userId, false);
  // A signed-out visitor gets an empty array, so the key is an array in both cases. For the demo
  // user as seeded the list is plays 2, 5 and 13, in that order.
  r["my_plays"] = ctx.userId ? PlaysJson(ctx, ctx.userId, true) : Json::array();

  Json themes = Json::array();
  auto th = ctx.db.Prepare("SELECT id, target, title FROM message_themes ORDER BY sort, id");
  while (th.Step())
    themes.push_back(Json{{"target", th.Text(1)}, {"title", th.Text(2)}, {"id", std::to_string(th.Int(0))}});
  r["message_themes"] = std::move(themes);
  Json stories = Json::array();
  // The id is sent as group_id here, unlike the plain id of the other lists.
  auto sg = ctx.db.Prepare("SELECT id, title, image FROM story_groups ORDER BY sort, id");
  while (sg.Step())
    stories.push_back(Json{{"group_id", std::to_string(sg.Int(0))},
                           {"title", sg.Text(1)},
                           {"image", MediaUrl(ctx, sg.Text(2))}});
  r["stories_groups"] = std::move(stories);
  return OpResult::Ok(std::move(r));
}

}  // namespace

// play_registrations is the one table of this area that belongs to users. The catalogue seed is
// added before the demo registrations, which refer to its plays. The page is open to anyone, which
// is why HomePage treats the user as optional.
void RegisterHomeArea(Registry& registry) {
  registry.AddSchema(kHomeSchema);
  registry.AddSchema(kHomeExtraSchema);
  registry.AddUserTable("play_registrations", "user_id");
  registry.AddSeed("catalogue_v2", SeedCatalogue);
  registry.AddSeed("demo_registrations_v2", SeedDemoRegistration);
  registry.AddOp(OpCode::home_page, Access::Anyone, HomePage);
}

}  // namespace lumora::devserver
