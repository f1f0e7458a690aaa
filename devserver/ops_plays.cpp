// The play page: play details, registration, opting out, teams.
//
// The plays themselves are the home area's (plays, play_registrations); this area keeps what a
// play's page needs beyond the card in play_details (one row a play, seeded for the demo
// catalogue's kinds), the teams, the repeated registrations of donation and multi-registration
// plays, and consolation prizes. Winners and delivery orders are the winners area's tables.
#include <fmt/format.h>

#include "devserver/ops.h"
#include "devserver/users.h"
#include "devserver/validate.h"

namespace lumora::devserver {
namespace {

// Runs the play page: shows a play, registers and unregisters the user, and answers team title
// checks. FindPlay decides whether a play exists, DetailsOf adds its settings or the defaults, and
// small query helpers fetch the user's registration, repeat count and team. Registering first
// checks the request, then the rules, and only then writes; malformed requests become errors,
// while broken rules give a normal reply with registered "0". Repeated kinds keep one registration
// row and count their entries in play_entries, from which progress is computed.
constexpr const char* kPlaysSchema = R"sql(
CREATE TABLE IF NOT EXISTS play_details(
  play_id INTEGER PRIMARY KEY,
  play_type TEXT NOT NULL DEFAULT '',
  need_command INTEGER NOT NULL DEFAULT 0,
  need_coins INTEGER NOT NULL DEFAULT 0,
  show_ads TEXT NOT NULL DEFAULT '1',
  ad_video TEXT NOT NULL DEFAULT '',
  ad_video_min_view_time INTEGER NOT NULL DEFAULT 15,
  insta TEXT NOT NULL DEFAULT '',
  quiz TEXT NOT NULL DEFAULT '[]',
  show_progress INTEGER NOT NULL DEFAULT 1,
  progress_start REAL NOT NULL DEFAULT 0,
  progress_step REAL NOT NULL DEFAULT 0,
  progress_max REAL NOT NULL DEFAULT 0,
  progress_currency TEXT NOT NULL DEFAULT '',
  register_text TEXT NOT NULL DEFAULT 'Участвовать',
  register_wait INTEGER NOT NULL DEFAULT 0,
  min_players INTEGER NOT NULL DEFAULT 1,
  max_players INTEGER NOT NULL DEFAULT 1000,
  min_commands INTEGER NOT NULL DEFAULT 0,
  max_commands INTEGER NOT NULL DEFAULT 0,
  rounds_count INTEGER NOT NULL DEFAULT 1,
  winners_count INTEGER NOT NULL DEFAULT 1,
  rules_link TEXT NOT NULL DEFAULT '',
  url_online_viewers TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS play_teams(
  play_id INTEGER NOT NULL,
  title TEXT NOT NULL,
  creator_user_id INTEGER NOT NULL,
  created_at INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(play_id, title)
);
CREATE TABLE IF NOT EXISTS play_entries(
  user_id INTEGER NOT NULL,
  play_id INTEGER NOT NULL,
  registers_count INTEGER NOT NULL DEFAULT 0,
  last_at INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(user_id, play_id)
);
CREATE TABLE IF NOT EXISTS play_consolations(
  user_id INTEGER NOT NULL,
  play_id INTEGER NOT NULL,
  prize TEXT NOT NULL,
  promocode TEXT NOT NULL DEFAULT '',
  url TEXT NOT NULL DEFAULT '',
  url_text TEXT NOT NULL DEFAULT '',
  PRIMARY KEY(user_id, play_id)
);
)sql";

// The number is also spelled out in the error texts of RegisterToPlay and CheckCommandTitle, which
// must change with it.
constexpr size_t kMaxTeamTitle = 64;

struct Partner {
  const char* id;
  const char* title;
  const char* description;
  const char* image;
  const char* url;
  const char* discount;
  const char* slogan;
};
// The id is matched as text against a play's partner_id, and image is a media file name that
// PartnerJson turns into a URL. The table is constant, so the pointers FindPartner returns stay
// valid for the whole run.
constexpr Partner kPartners[] = {
    {"1", "ТехноМир", "Сеть магазинов электроники и бытовой техники по всей стране с доставкой на дом.",
     "banner1.jpg", "https://partners.lumora.example/electronics", "10", "Скидка 10% на всю электронику"},
    {"2", "Путешествия Плюс", "Туристическое агентство: туры, билеты и гостиницы.", "banner2.jpg",
     "https://partners.lumora.example/travel", "15", "Туры со скидкой 15%"},
    {"3", "Уютный дом", "Всё для дома и кухни.", "banner3.jpg", "https://partners.lumora.example/home", "5",
     "Скидка 5% на посуду"},
    {"4", "Красота", "Косметика и уход.", "banner1.jpg", "https://partners.lumora.example/beauty", "20",
     "Скидка 20% на уход"},
    {"5", "СпортЛайф", "Спортивные товары и инвентарь.", "banner2.jpg",
     "https://partners.lumora.example/sport", "10", "Всё для спорта со скидкой"},
    {"6", "Детский мир чудес", "Игрушки и товары для детей.", "banner3.jpg",
     "https://partners.lumora.example/kids", "7", "Скидка 7% на игрушки"},
};

// The kinds of the demo catalogue. Plays without a row are simple, free plays paid with a network
// advert.
void SeedPlayDetails(Database& db, const SeedContext&) {
  // The correct flag marks the answer QuizProblem accepts, and an answer without it counts as
  // wrong. PublicQuiz has to remove the flag before the quiz goes to the client.
  const Json quiz = Json::array(
      {Json{{"question_id", "1"},
            {"title", "Сколько лет гарантия на робот-пылесос?"},
            {"answers", Json::array({Json{{"answer_id", "11"}, {"title", "1 год"}},
                                     Json{{"answer_id", "12"}, {"title", "2 года"}, {"correct", true}},
                                     Json{{"answer_id", "13"}, {"title", "5 лет"}}})}},
       Json{{"question_id", "2"},
            {"title", "Сколько победителей в этом розыгрыше?"},
            {"answers", Json::array({Json{{"answer_id", "21"}, {"title", "Один"}},
                                     Json{{"answer_id", "22"}, {"title", "Три"}, {"correct", true}}})}}});
  // Filled by position, so a new field needs its value in the same place in each row below,
  // besides a column and a Bind of its own.
  struct Row {
    int play;
    const char* type;
    int team, coins;
    const char* showAds;
    const char* video;
    int minView;
    const char* insta;
    bool quiz;
    int showProgress;
    double start, step, max;
    const char* currency;
    const char* registerText;
    int wait, minPlayers, maxPlayers, minTeams, maxTeams, winners;
    const char* rulesLink;
    const char* viewers;
  };
  const Row rows[] = {
      // Simple and free, the play's own video.
      {1,
       "",
       0,
       0,
       "0",
       "demo.mp4",
       2,
       "",
       false,
       1,
       0,
       0,
       0,
       "",
       "Участвовать",
       0,
       10,
       1000,
       0,
       0,
       1,
       "https://lumora.example/rules/1",
       "https://lumora.example/live/1"},
      // Paid, the own advert.
      {3, "", 0, 50, "0", "ad1.mp4", 5, "", false, 1, 0, 0, 0, "", "Участвовать", 0, 2, 500, 0, 0, 1, "", ""},
      // A quiz.
      {4, "", 0, 0, "0", "demo.mp4", 2, "", true, 1, 0, 0, 0, "", "Участвовать", 0, 5, 300, 0, 0, 3, "", ""},
      // The own video with the longest wait.
      {7, "", 0, 0, "0", "ad1.mp4", 10, "", false, 1, 0, 0, 0, "", "Участвовать", 0, 5, 300, 0, 0, 5, "", ""},
      // Teams.
      {14, "", 1, 0, "0", "demo.mp4", 2, "", false, 1, 0, 0, 0, "", "Участвовать", 0, 2, 5, 2, 50, 1, "", ""},
      // Instagram.
      {10,
       "",
       0,
       0,
       "0",
       "demo.mp4",
       2,
       "[\"https://instagram.com/lumora.travel\",\"https://instagram.com/kazan.tour\"]",
       false,
       1,
       0,
       0,
       0,
       "",
       "Участвовать",
       0,
       10,
       1000,
       0,
       0,
       1,
       "",
       ""},
      // A network advert with the own video as the fallback.
      {11, "", 0,    0, "1", "demo.mp4", 2,  "", false, 1, 0, 0, 0, "", "Участвовать",
       0,  10, 1000, 0, 0,   1,          "", ""},
      // A donation towards a goal.
      {20,     "donate",       0,  0, "0",  "demo.mp4", 2, "", false, 1, 3500, 500, 10000,
       "руб.", "Пожертвовать", 75, 1, 1000, 0,          0, 3,  "",    ""},
      // Multi-registration with and without the progress bar.
      {17,
       "multi_register",
       0,
       0,
       "0",
       "demo.mp4",
       2,
       "",
       false,
       1,
       120,
       1,
       500,
       "регистраций",
       "Участвовать",
       30,
       1,
       500,
       0,
       0,
       5,
       "",
       ""},
      {15,
       "multi_register",
       0,
       0,
       "0",
       "demo.mp4",
       2,
       "",
       false,
       0,
       0,
       1,
       100,
       "регистраций",
       "Участвовать",
       0,
       1,
       100,
       0,
       0,
       2,
       "",
       ""},
      // Too dear for a new account.
      {18, "", 0,    1000, "0", "demo.mp4", 2,  "", false, 1, 0, 0, 0, "", "Участвовать",
       0,  1,  1000, 0,    0,   1,          "", ""},
  };
  for (const auto& r : rows) {
    // REPLACE rewrites the whole row, so a column not listed here falls back to its schema
    // default; rounds_count becomes 1 that way.
    auto st = db.Prepare(
        "INSERT OR REPLACE INTO play_details(play_id, play_type, need_command, need_coins, show_ads, "
        "ad_video, "
        "ad_video_min_view_time, insta, quiz, show_progress, progress_start, progress_step, progress_max, "
        "progress_currency, register_text, register_wait, min_players, max_players, min_commands, "
        "max_commands, "
        "winners_count, rules_link, url_online_viewers) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.Bind(1, r.play).Bind(2, r.type).Bind(3, r.team).Bind(4, r.coins).Bind(5, r.showAds).Bind(6, r.video);
    // Only rows flagged quiz get the shared questions. The others store an empty list, which later
    // means that no answers are asked for.
    st.Bind(7, r.minView)
        .Bind(8, r.insta)
        .Bind(9, r.quiz ? Dump(quiz) : std::string("[]"))
        .Bind(10, r.showProgress);
    // The doubles are bound as text, and the REAL affinity of the columns turns them back into
    // numbers.
    st.Bind(11, fmt::format("{}", r.start))
        .Bind(12, fmt::format("{}", r.step))
        .Bind(13, fmt::format("{}", r.max));
    st.Bind(14, r.currency)
        .Bind(15, r.registerText)
        .Bind(16, r.wait)
        .Bind(17, r.minPlayers)
        .Bind(18, r.maxPlayers);
    st.Bind(19, r.minTeams)
        .Bind(20, r.maxTeams)
        .Bind(21, r.winners)
        .Bind(22, r.rulesLink)
        .Bind(23, r.viewers);
    st.Run();
  }
}

// The first demo account took part in the finished play 6 and got a consolation prize.
void SeedConsolation(Database& db, const SeedContext& seed) {
  // Taking the id from a SELECT makes both statements do nothing when the demo account does not
  // exist. An existing registration is kept, whereas the prize is replaced.
  auto reg = db.Prepare(
      "INSERT OR IGNORE INTO play_registrations(user_id, play_id, winner, created_at) "
      "SELECT id, 6, 0, ? FROM users WHERE phone = '79990000001'");
  reg.Bind(1, seed.now);
  reg.Run();
  auto prize = db.Prepare(
      "INSERT OR REPLACE INTO play_consolations(user_id, play_id, prize, promocode, url, url_text) "
      "SELECT id, 6, 'скидка 15% на кофе', 'COFFEE15', 'https://partners.lumora.example/coffee', 'Забрать "
      "скидку' "
      "FROM users WHERE phone = '79990000001'");
  prize.Run();
}

// The defaults repeat those of the play_details table, so a play without a row behaves like a row
// with nothing set. The two lists must change together.
struct Details {
  std::string playType;
  bool team = false;
  int64_t needCoins = 0;
  std::string showAds = "1", adVideo;
  int64_t minView = 15;
  std::string insta;
  Json quiz = Json::array();
  bool showProgress = true;
  double progressStart = 0, progressStep = 0, progressMax = 0;
  std::string currency, registerText = "Участвовать";
  int64_t wait = 0, minPlayers = 1, maxPlayers = 1000, minTeams = 0, maxTeams = 0, roundsCount = 1,
          winners = 1;
  std::string rulesLink, viewers;
  // These two kinds accept further registrations from the same user, where other kinds refuse the
  // second one. The same test switches on the progress keys and the wait.
  bool Repeated() const { return playType == "donate" || playType == "multi_register"; }
};

// Text that is no number or is out of range gives 0 instead of an exception, so a damaged value
// does not fail the request. stod reads only the leading number, so "12abc" gives 12.
double Real(const std::string& text) {
  try {
    return std::stod(text);
  } catch (...) {
    return 0;
  }
}

Details DetailsOf(Database& db, int64_t playId) {
  Details d;
  auto st = db.Prepare(
      "SELECT play_type, need_command, need_coins, show_ads, ad_video, ad_video_min_view_time, insta, quiz, "
      "show_progress, progress_start, progress_step, progress_max, progress_currency, register_text, "
      "register_wait, "
      "min_players, max_players, min_commands, max_commands, rounds_count, winners_count, rules_link, "
      "url_online_viewers FROM play_details WHERE play_id = ?");
  st.Bind(1, playId);
  // A missing row is not an error: the caller gets the defaults, and whether the play exists is
  // for FindPlay to say.
  if (!st.Step()) return d;
  d.playType = st.Text(0);
  d.team = st.Int(1) != 0;
  d.needCoins = st.Int(2);
  d.showAds = st.Text(3);
  d.adVideo = st.Text(4);
  d.minView = st.Int(5);
  d.insta = st.Text(6);
  // Unreadable JSON or JSON that is not a list leaves the empty list, and the play then asks no
  // questions.
  if (auto q = ParseJson(st.Text(7)); q && q->is_array()) d.quiz = *q;
  d.showProgress = st.Int(8) != 0;
  d.progressStart = Real(st.Text(9));
  d.progressStep = Real(st.Text(10));
  d.progressMax = Real(st.Text(11));
  d.currency = st.Text(12);
  d.registerText = st.Text(13);
  d.wait = st.Int(14);
  d.minPlayers = st.Int(15);
  d.maxPlayers = st.Int(16);
  d.minTeams = st.Int(17);
  d.maxTeams = st.Int(18);
  d.roundsCount = st.Int(19);
  d.winners = st.Int(20);
  d.rulesLink = st.Text(21);
  d.viewers = st.Text(22);
  return d;
}

struct PlayRow {
  int64_t id = 0;
  std::string title, description, rules, images, partnerId;
  int64_t start = 0, finish = 0;
  bool finished = false;
};

// The result is filled by position, so the order of the selected columns and of the PlayRow fields
// must stay in step.
std::optional<PlayRow> FindPlay(Database& db, int64_t id) {
  auto st = db.Prepare(
      "SELECT id, title, description, rules, images, partner_id, start_time, finish_time, finished FROM "
      "plays "
      "WHERE id = ?");
  st.Bind(1, id);
  if (!st.Step()) return std::nullopt;
  return PlayRow{st.Int(0),  st.Text(1), st.Text(2), st.Text(3),    st.Text(4),
                 st.Text(5), st.Int(6),  st.Int(7),  st.Int(8) != 0};
}

struct Registration {
  bool registered = false;
  std::string team;
};

// No row gives registered = false and an empty team. Plays without teams store an empty title, so
// an empty team alone does not mean that the user is not registered.
Registration RegistrationOf(Database& db, int64_t userId, int64_t playId) {
  auto st = db.Prepare("SELECT command_title FROM play_registrations WHERE user_id = ? AND play_id = ?");
  st.Bind(1, userId).Bind(2, playId);
  if (!st.Step()) return {};
  return {true, st.Text(0)};
}

struct Entries {
  int64_t count = 0, lastAt = 0;
};

Entries EntriesOf(Database& db, int64_t userId, int64_t playId) {
  auto st = db.Prepare("SELECT registers_count, last_at FROM play_entries WHERE user_id = ? AND play_id = ?");
  st.Bind(1, userId).Bind(2, playId);
  if (!st.Step()) return {};
  return {st.Int(0), st.Int(1)};
}

int64_t AllEntries(Database& db, int64_t playId) {
  // In SQL a sum over no rows is NULL, so ifnull supplies the 0 for a play nobody has entered.
  auto st = db.Prepare("SELECT ifnull(sum(registers_count), 0) FROM play_entries WHERE play_id = ?");
  st.Bind(1, playId);
  return st.Step() ? st.Int(0) : 0;
}

// Progress is computed on each request from the entries of all users. Play 20 starts at 3500 with
// a step of 500, so three entries give 5000. progressMax plays no part in it.
double ProgressNow(Database& db, const Details& d, int64_t playId) {
  return d.progressStart + d.progressStep * static_cast<double>(AllEntries(db, playId));
}

std::string Decimal(double v) {
  // Whole numbers lose their fraction: 5000.0 becomes "5000", while 2.5 stays "2.5".
  if (v == static_cast<double>(static_cast<int64_t>(v))) return std::to_string(static_cast<int64_t>(v));
  return fmt::format("{}", v);
}

// Seconds until the user may register again, never negative; lastAt 0 means no entry yet and so no
// wait. With a wait of 75 and the last entry at 1000, now = 1030 leaves 45 and now = 1075 leaves
// 0.
int64_t WaitLeft(const Details& d, const Entries& e, int64_t now) {
  if (d.wait <= 0 || e.lastAt == 0) return 0;
  return std::max<int64_t>(0, e.lastAt + d.wait - now);
}

Json TeamMembers(Database& db, int64_t playId, const std::string& team) {
  Json list = Json::array();
  // Registrations without a team store an empty title, so an empty name would match such rows as
  // if they were one team.
  if (team.empty()) return list;
  // LEFT JOIN keeps members whose city is unknown and gives them an empty one. An inner join would
  // drop them and make the team look smaller to the size check in RegisterToPlay.
  auto st = db.Prepare(
      "SELECT u.id, trim(u.surname || ' ' || u.first_name), ifnull(c.title, '') FROM play_registrations r "
      "JOIN users u ON u.id = r.user_id LEFT JOIN cities c ON c.id = CAST(u.city_id AS INTEGER) "
      "WHERE r.play_id = ? AND r.command_title = ? ORDER BY r.created_at, u.id");
  st.Bind(1, playId).Bind(2, team);
  while (st.Step()) {
    std::string fio = st.Text(1);
    list.push_back(Json{{"user_fio", fio.empty() ? "Участник" : fio},
                        {"city", st.Text(2)},
                        {"user_id", std::to_string(st.Int(0))}});
  }
  return list;
}

// Doubles as the existence test for a team: a team exists when it has a row in play_teams,
// whatever its registrations say. Titles are compared exactly, so a different letter case is a
// different team.
std::optional<int64_t> TeamCreator(Database& db, int64_t playId, const std::string& team) {
  auto st = db.Prepare("SELECT creator_user_id FROM play_teams WHERE play_id = ? AND title = ?");
  st.Bind(1, playId).Bind(2, team);
  if (!st.Step()) return std::nullopt;
  return st.Int(0);
}

// The quiz as the client sees it: without the right answers.
Json PublicQuiz(const Json& quiz) {
  Json out = Json::array();
  for (const auto& q : quiz) {
    Json question = q;
    if (question.contains("answers") && question["answers"].is_array())
      for (auto& a : question["answers"]) a.erase("correct");
    out.push_back(std::move(question));
  }
  return out;
}

Json PartnerJson(const OpContext& ctx, const std::string& id) {
  for (const auto& p : kPartners) {
    if (id != p.id) continue;
    return Json{{"id", p.id},
                {"title", p.title},
                {"description", p.description},
                {"image", MediaUrl(ctx, p.image)},
                {"url", p.url},
                {"discount", p.discount},
                {"category_id", "1"},
                {"start_date", "0"},
                {"end_date", "0"},
                {"phone", "+7 800 000-00-00"},
                {"address", "Москва"},
                {"gallery", Json::array({MediaUrl(ctx, p.image)})}};
  }
  return Json();
}

// Null means that the play has no known partner, and GetPlayInfo then leaves out the slogan and
// partner keys.
const Partner* FindPartner(const std::string& id) {
  for (const auto& p : kPartners)
    if (id == p.id) return &p;
  return nullptr;
}

// The progress keys of donation and multi-registration plays, for the user.
void AddProgress(Json& r, Database& db, const Details& d, int64_t playId, std::optional<int64_t> user,
                 int64_t now) {
  if (!d.Repeated()) return;
  r["progress_current"] = Decimal(ProgressNow(db, d, playId));
  r["progress_max"] = Decimal(d.progressMax);
  r["progress_currency"] = d.currency;
  r["register_text"] = d.registerText;
  // A visitor gets zero entries, hence no wait and a count of 0. This count is the user's own,
  // while progress_current sums everyone's.
  Entries e = user ? EntriesOf(db, *user, playId) : Entries{};
  r["allow_register_after"] = std::to_string(WaitLeft(d, e, now));
  r["registers_count"] = std::to_string(e.count);
}

OpResult GetPlayInfo(OpContext& ctx) {
  auto id = PositiveId(ctx.Value("id"));
  if (!id) return OpResult::Bad("id: not a play id");
  auto play = FindPlay(ctx.db, *id);
  if (!play) return OpResult::Fail(err::kNotFound, "no such play");
  const Details d = DetailsOf(ctx.db, *id);
  // Visitors may open the page too and get the same empty registration as a user who has not
  // joined.
  const Registration reg = ctx.userId ? RegistrationOf(ctx.db, *ctx.userId, *id) : Registration{};

  Json r = Json::object();
  r["id"] = std::to_string(play->id);
  r["title"] = play->title;
  r["description"] = play->description;
  r["rules"] = play->rules;
  r["play_type"] = d.playType;
  r["need_command"] = d.team ? "1" : "0";
  // Team keys appear only for team plays. Before the user joins, title, creator and member list
  // are sent empty rather than left out.
  if (d.team) {
    r["command_title"] = reg.team;
    auto creator = reg.team.empty() ? std::nullopt : TeamCreator(ctx.db, *id, reg.team);
    r["command_creator_user_id"] = creator ? std::to_string(*creator) : "";
    r["command"] = TeamMembers(ctx.db, *id, reg.team);
  }
  r["share_title"] = play->title;
  r["share_description"] = play->description;
  if (!d.viewers.empty()) r["url_online_viewers"] = d.viewers;
  if (!d.rulesLink.empty()) r["rules_link"] = d.rulesLink;
  if (const Partner* p = FindPartner(play->partnerId)) {
    r["ad_slogan"] = p->slogan;
    r["ad_slogan_link"] = p->url;
    r["ad_slogan_button"] = "В магазин";
    r["partner"] = PartnerJson(ctx, play->partnerId);
  }
  r["partner_id"] = play->partnerId;
  // A play without a video sends an empty value instead of a URL that names no file.
  r["ad_video"] = d.adVideo.empty() ? std::string() : MediaUrl(ctx, d.adVideo);
  r["show_ads"] = d.showAds;
  r["ad_video_min_view_time"] = std::to_string(d.minView);
  r["show_progress"] = d.showProgress ? "1" : "0";
  r["start_date"] = std::to_string(play->start);
  r["finished"] = play->finished ? "1" : "0";
  if (!d.insta.empty()) {
    auto list = ParseJson(d.insta);
    r["insta"] = list && list->is_array() ? *list : Json::array();
    if (ctx.userId)
      if (auto u = FindUserById(ctx.db, *ctx.userId)) r["user_instagram"] = u->instagram;
  }
  r["need_coins"] = std::to_string(d.needCoins);
  Json gallery = Json::array();
  if (auto images = ParseJson(play->images); images && images->is_array())
    for (const auto& img : *images)
      if (img.is_string())
        gallery.push_back(Json{{"url", MediaUrl(ctx, img.get<std::string>())}, {"description", ""}});
  r["gallery"] = std::move(gallery);
  if (!d.quiz.empty()) r["quiz_questions"] = PublicQuiz(d.quiz);
  r["min_players"] = std::to_string(d.minPlayers);
  r["max_players"] = std::to_string(d.maxPlayers);
  r["rounds_count"] = std::to_string(d.roundsCount);
  r["winners_count"] = std::to_string(d.winners);
  r["min_commands"] = std::to_string(d.minTeams);
  r["max_commands"] = std::to_string(d.maxTeams);

  Json winners = Json::array();
  auto w = ctx.db.Prepare(
      "SELECT user_id, user_fio, city, prize_title, command_title FROM winners WHERE play_id = ? ORDER BY id "
      "LIMIT 200");
  w.Bind(1, *id);
  while (w.Step())
    winners.push_back(Json{{"user_id", std::to_string(w.Int(0))},
                           {"user_fio", w.Text(1)},
                           {"city", w.Text(2)},
                           {"prize_title", w.Text(3)},
                           {"command_title", w.Text(4)}});
  r["winners"] = std::move(winners);
  bool ordered = false;
  // Both lookups concern one user, so a visitor gets delivery_ordered "0" and no consolation keys.
  // Those keys also stay absent for a user without a prize row.
  if (ctx.userId) {
    auto o = ctx.db.Prepare("SELECT 1 FROM delivery_orders WHERE user_id = ? AND play_id = ?");
    o.Bind(1, *ctx.userId).Bind(2, *id);
    ordered = o.Step();
    auto c = ctx.db.Prepare(
        "SELECT prize, promocode, url, url_text FROM play_consolations WHERE user_id = ? AND play_id = ?");
    c.Bind(1, *ctx.userId).Bind(2, *id);
    if (c.Step()) {
      r["consolation_prize"] = c.Text(0);
      r["promocode"] = c.Text(1);
      r["url"] = c.Text(2);
      r["url_text"] = c.Text(3);
    }
  }
  r["delivery_ordered"] = ordered ? "1" : "0";
  AddProgress(r, ctx.db, d, *id, ctx.userId, ctx.now);
  return OpResult::Ok(std::move(r));
}

// A registration the rules refuse: the client says "try again".
OpResult Refused(const User& u, std::string why) {
  // A refusal is an Ok result that carries the balance, not an error. RegisterToPlay returns it
  // before writing anything, so the balance sent is still the stored one. The reason goes into
  // why, beside the response.
  OpResult result = OpResult::Ok(Json{{"registered", "0"}, {"new_coins_value", u.coins}});
  result.why = std::move(why);
  return result;
}

// quiz_result must answer every question in order, each with one of its answers.
std::optional<std::string> QuizProblem(const Json& quiz, const std::string& text, bool* allRight) {
  *allRight = true;
  if (quiz.empty()) return std::nullopt;
  auto parsed = ParseJson(text);
  if (!parsed || !parsed->is_array()) return "quiz_result: not a JSON list";
  // Equal length is what pairs each answer with the question at the same index, and it keeps the
  // indexing below in range.
  if (parsed->size() != quiz.size()) return "quiz_result: not one answer a question";
  for (size_t i = 0; i < quiz.size(); ++i) {
    const Json& answer = (*parsed)[i];
    if (!answer.is_object()) return "quiz_result: an answer that is not an object";
    auto qid = TextFormAt(answer, "question_id");
    auto aid = TextFormAt(answer, "answer_id");
    if (!qid || !aid) return "quiz_result: an answer without question_id or answer_id";
    if (*qid != TextFormAt(quiz[i], "question_id").value_or("")) return "quiz_result: answers out of order";
    bool known = false;
    for (const auto& a : quiz[i].value("answers", Json::array())) {
      if (TextFormAt(a, "answer_id").value_or("") != *aid) continue;
      known = true;
      // A wrong but offered answer is no malformed request: the loop goes on, and the caller gets
      // nullopt with allRight false. In the seeded quiz 12 and 22 are right, 11 and 22 clear the
      // flag, and 21 for the first question is reported as not offered.
      if (!a.value("correct", false)) *allRight = false;
    }
    if (!known) return "quiz_result: an answer the question does not offer";
  }
  return std::nullopt;
}

// Works in three stages: errors in the request, refusals by the rules, then the writes. The last
// refusal comes before the first INSERT, so a refused request has changed nothing; new checks
// belong above the writes too.
OpResult RegisterToPlay(OpContext& ctx) {
  auto id = PositiveId(ctx.Value("play_id"));
  if (!id) return OpResult::Bad("play_id: not a play id");
  // Reads and writes share one transaction, and Commit comes last, so team, registration, entry
  // count and coins are saved together or not at all.
  Transaction tx(ctx.db);
  auto user = FindUserById(ctx.db, *ctx.userId);
  if (!user) return OpResult::Fail(err::kNotSignedIn);
  auto play = FindPlay(ctx.db, *id);
  if (!play) return OpResult::Fail(err::kNotFound, "no such play");
  const Details d = DetailsOf(ctx.db, *id);

  std::string team;
  bool create = false;
  if (d.team) {
    const std::string flag = ctx.Value("create_command");
    if (flag != "1" && flag != "0") return OpResult::Bad("create_command: not 1 or 0");
    create = flag == "1";
    team = ctx.Value("command_title");
    if (team.empty() || !IsCleanText(team) || CountCharacters(team) > kMaxTeamTitle)
      return OpResult::Bad("command_title: empty, not clean text or longer than 64 characters");
  } else if (ctx.Has("instagram")) {
    if (!IsShortText(ctx.Value("instagram"))) return OpResult::Bad("instagram: not a short clean text");
  }
  if (!d.insta.empty() && ctx.Value("instagram").empty())
    return OpResult::Bad("instagram: required for this play");
  bool allRight = true;
  // Malformed answers stop here, but a wrong one is only remembered in allRight. It is refused
  // further down, after the checks for a finished play, a repeated registration and the wait.
  if (auto problem = QuizProblem(d.quiz, ctx.Value("quiz_result"), &allRight)) return OpResult::Bad(*problem);

  if (user->guest || NeedsUserInfo(*user)) return Refused(*user, "the profile is not complete");
  if (play->finished) return Refused(*user, "the play is over");
  const Registration reg = RegistrationOf(ctx.db, user->id, *id);
  if (reg.registered && !d.Repeated()) return Refused(*user, "already registered");
  Entries entries = EntriesOf(ctx.db, user->id, *id);
  // Unlike the other refusals, this one also tells the client how many seconds are left.
  if (d.Repeated() && WaitLeft(d, entries, ctx.now) > 0) {
    OpResult refused = Refused(*user, "the wait between registrations is not over");
    refused.response["allow_register_after"] = std::to_string(WaitLeft(d, entries, ctx.now));
    return refused;
  }
  if (!allRight) return Refused(*user, "a wrong quiz answer");
  // Having exactly the price is enough: play 18 costs 1000, so 1000 coins pass and leave 0, while
  // 999 are refused.
  if (d.needCoins > user->coins) return Refused(*user, "not enough coins");
  if (d.team && !reg.registered) {
    auto creator = TeamCreator(ctx.db, *id, team);
    if (create && creator) return Refused(*user, "the team exists");
    if (!create && !creator) return Refused(*user, "no such team");
    // In team plays max_players limits one team: play 14 has 5, so a fifth member gets in and a
    // sixth is refused. A new team skips the check, as it starts with its creator alone.
    if (!create && static_cast<int64_t>(TeamMembers(ctx.db, *id, team).size()) >= d.maxPlayers)
      return Refused(*user, "the team is full");
    if (create) {
      auto st = ctx.db.Prepare(
          "INSERT INTO play_teams(play_id, title, creator_user_id, created_at) VALUES(?, ?, ?, ?)");
      st.Bind(1, *id).Bind(2, team).Bind(3, user->id).Bind(4, ctx.now);
      st.Run();
    }
  }

  // A repeated entry finds its registration already there and must not add another; only
  // play_entries changes then.
  if (!reg.registered) {
    auto st = ctx.db.Prepare(
        "INSERT INTO play_registrations(user_id, play_id, command_title, winner, created_at) VALUES(?, ?, ?, "
        "0, ?)");
    st.Bind(1, user->id).Bind(2, *id).Bind(3, team).Bind(4, ctx.now);
    st.Run();
  }
  if (d.Repeated()) {
    // The first entry inserts a count of 1. Later ones meet the primary key and add 1 to the
    // stored count, while excluded.last_at brings in the new time and so restarts the wait.
    auto st = ctx.db.Prepare(
        "INSERT INTO play_entries(user_id, play_id, registers_count, last_at) VALUES(?, ?, 1, ?) "
        "ON CONFLICT(user_id, play_id) DO UPDATE SET registers_count = registers_count + 1, last_at = "
        "excluded.last_at");
    st.Bind(1, user->id).Bind(2, *id).Bind(3, ctx.now);
    st.Run();
  }
  // The price is taken for each registration, repeated ones included. Free plays skip the write
  // below.
  const int64_t coins = user->coins - d.needCoins;
  if (d.needCoins > 0) SetCoins(ctx.db, user->id, coins);
  // Free registrations are used up by the registrations that would have needed an advert.
  if (!IsPremium(*user, ctx.now) && user->freeRegs > 0)
    SetPremium(ctx.db, user->id, user->premiumUntil, user->freeRegs - 1);

  Json r = Json::object();
  r["registered"] = "1";
  r["new_coins_value"] = coins;
  if (d.team) r["command"] = TeamMembers(ctx.db, *id, team);
  r["ad_video"] = d.adVideo.empty() ? std::string() : MediaUrl(ctx, d.adVideo);
  r["show_ads"] = d.showAds;
  r["ad_video_min_view_time"] = std::to_string(d.minView);
  // Runs after play_entries is updated, so the reply includes this registration: the first one
  // ever in play 17 reports 120 + 1 = 121, a registers_count of 1 and a wait of 30.
  AddProgress(r, ctx.db, d, *id, user->id, ctx.now);
  tx.Commit();
  return OpResult::Ok(std::move(r));
}

// Removes the registration and the user's entries in one transaction. Coins spent and free
// registrations used are not given back.
OpResult UnregisterFromPlay(OpContext& ctx) {
  auto id = PositiveId(ctx.Value("play_id"));
  if (!id) return OpResult::Bad("play_id: not a play id");
  Transaction tx(ctx.db);
  const Registration reg = RegistrationOf(ctx.db, *ctx.userId, *id);
  if (!reg.registered) return OpResult::Fail(err::kNotFound, "not registered");
  auto play = FindPlay(ctx.db, *id);
  // A play whose row is gone does not block leaving. A finished one does, which keeps its
  // participants as they were.
  if (play && play->finished) return OpResult::Fail(err::kBadData, "the play is over");
  if (!reg.team.empty()) {
    auto creator = TeamCreator(ctx.db, *id, reg.team);
    // The creator has to stay, because the team's row in play_teams remains and would otherwise
    // name someone who is no longer a member.
    if (creator && *creator == *ctx.userId)
      return OpResult::Fail(err::kBadData, "the team's creator cannot leave");
  }
  auto st = ctx.db.Prepare("DELETE FROM play_registrations WHERE user_id = ? AND play_id = ?");
  st.Bind(1, *ctx.userId).Bind(2, *id);
  st.Run();
  // Progress is summed from these rows, so leaving moves it back: if one user made all three
  // donations to play 20, it drops from 5000 to 3500. A later registration counts from 1 again.
  auto entries = ctx.db.Prepare("DELETE FROM play_entries WHERE user_id = ? AND play_id = ?");
  entries.Bind(1, *ctx.userId).Bind(2, *id);
  entries.Run();
  tx.Commit();
  return OpResult::Ok(Json{{"unregistered", "1"}});
}

OpResult CheckCommandTitle(OpContext& ctx) {
  auto id = PositiveId(ctx.Value("play_id"));
  if (!id) return OpResult::Bad("play_id: not a play id");
  const std::string title = ctx.Value("command_title");
  // The same title rules as in RegisterToPlay, so a title accepted here is not rejected there as
  // malformed. Change both together.
  if (title.empty() || !IsCleanText(title) || CountCharacters(title) > kMaxTeamTitle)
    return OpResult::Bad("command_title: empty, not clean text or longer than 64 characters");
  if (!FindPlay(ctx.db, *id)) return OpResult::Fail(err::kNotFound, "no such play");
  // The answer holds only for this moment: another user can take the title before the registration
  // arrives, so RegisterToPlay looks it up again.
  return OpResult::Ok(Json{{"exists", TeamCreator(ctx.db, *id, title) ? "1" : "0"}});
}

}  // namespace

void RegisterPlaysArea(Registry& registry) {
  registry.AddSchema(kPlaysSchema);
  registry.AddUserTable("play_entries", "user_id");
  registry.AddUserTable("play_consolations", "user_id");
  registry.AddUserTable("play_teams", "creator_user_id");
  registry.AddSeed("play_details_v1", SeedPlayDetails);
  registry.AddSeed("play_consolation_v1", SeedConsolation);
  // Open to anyone, so GetPlayInfo tests userId before using it. RegisterToPlay and
  // UnregisterFromPlay dereference it untested and depend on SignedIn.
  registry.AddOp(OpCode::get_play_info, Access::Anyone, GetPlayInfo);
  registry.AddOp(OpCode::register_to_play, Access::SignedIn, RegisterToPlay);
  registry.AddOp(OpCode::unregister_from_play, Access::SignedIn, UnregisterFromPlay);
  registry.AddOp(OpCode::check_command_title, Access::SignedIn, CheckCommandTitle);
}

}  // namespace lumora::devserver
