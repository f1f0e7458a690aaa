// The user's own record: the picker lists, the personal data step, profile edits and deletion.
#include <fmt/format.h>

#include "devserver/codec.h"
#include "devserver/ops.h"
#include "devserver/sms_codes.h"
#include "devserver/users.h"
#include "devserver/validate.h"

namespace lumora::devserver {
namespace {

// The three tables share one column layout, so SeedList, Exists and ListJson can serve each of
// them by swapping only the table name.
constexpr const char* kPickerSchema = R"sql(
CREATE TABLE IF NOT EXISTS cities(id INTEGER PRIMARY KEY, title TEXT NOT NULL, sort INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS jobs(id INTEGER PRIMARY KEY, title TEXT NOT NULL, sort INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS hobbies(id INTEGER PRIMARY KEY, title TEXT NOT NULL, sort INTEGER NOT NULL DEFAULT 0);
)sql";

// A profile edit waits for the moderator: one pending edit per user, the latest one wins.
constexpr const char* kEditsSchema = R"sql(
CREATE TABLE IF NOT EXISTS profile_edits(
  user_id INTEGER PRIMARY KEY,
  apply_at INTEGER NOT NULL,
  first_name TEXT NOT NULL, surname TEXT NOT NULL, middle_name TEXT NOT NULL, sex TEXT NOT NULL,
  birthday TEXT NOT NULL, city_id TEXT NOT NULL, job_id TEXT NOT NULL, hobby_id TEXT NOT NULL,
  instagram TEXT NOT NULL);
)sql";

// How long the simulated moderator takes to accept an edit.
constexpr int64_t kModerationSeconds = 2;

// UpdateUserData hands this limit to IdList and repeats it in its error text, so both change
// together.
constexpr size_t kMaxHobbies = 5;

// The tables are fixed names from this file, never request text.
enum class List { Cities, Jobs, Hobbies };

// The name is pasted into the SQL text because SQLite can bind values but not table names. Each
// enumerator has its own case; the last return only keeps control from running off the end.
const char* TableOf(List list) {
  switch (list) {
    case List::Cities:
      return "cities";
    case List::Jobs:
      return "jobs";
    case List::Hobbies:
      return "hobbies";
  }
  return "cities";
}

// A title's position gives both its id and its sort value, starting at 1. OR IGNORE keeps a row
// whose id already exists, so a repeated run adds just the missing ids and never renames a row.
// Add new titles at the end: with 20 cities stored, a title put in third place would not appear,
// and the old twentieth would be inserted again as id 21. Profiles store these ids, so their
// meaning must stay fixed.
void SeedList(Database& db, List list, std::initializer_list<const char*> titles) {
  auto sql = fmt::format("INSERT OR IGNORE INTO {}(id, title, sort) VALUES(?, ?, ?)", TableOf(list));
  int id = 1;
  for (const char* title : titles) {
    auto st = db.Prepare(sql);
    st.Bind(1, id).Bind(2, title).Bind(3, id);
    st.Run();
    ++id;
  }
}

void SeedPickers(Database& db, const SeedContext&) {
  SeedList(db, List::Cities,
           {"Москва",      "Санкт-Петербург", "Новосибирск", "Екатеринбург",   "Казань", "Нижний Новгород",
            "Челябинск",   "Самара",          "Омск",        "Ростов-на-Дону", "Уфа",    "Красноярск",
            "Воронеж",     "Пермь",           "Волгоград",   "Краснодар",      "Сочи",   "Калининград",
            "Владивосток", "Другой город"});
  SeedList(db, List::Jobs,
           {"Студент", "IT и разработка", "Образование", "Медицина", "Маркетинг и реклама", "Продажи",
            "Финансы", "Строительство", "Транспорт и логистика", "Государственная служба", "Предприниматель",
            "Творчество и искусство", "Сфера услуг", "Не работаю", "Другое"});
  SeedList(db, List::Hobbies,
           {"Спорт", "Путешествия", "Музыка", "Кино и сериалы", "Чтение", "Фотография", "Кулинария",
            "Видеоигры", "Рыбалка и охота", "Танцы", "Рукоделие", "Автомобили", "Настольные игры",
            "Садоводство", "Йога и медитация"});
}

// Step reports whether a row was found. Seeded ids start at 1, so the picker's title entry with id
// "0" does not count as an existing item.
bool Exists(Database& db, List list, int64_t id) {
  auto st = db.Prepare(fmt::format("SELECT 1 FROM {} WHERE id = ?", TableOf(list)));
  st.Bind(1, id);
  return st.Step();
}

// Item 0 of a single-choice picker is its title, with id "0"; the hobby list has none.
Json ListJson(Database& db, List list, const char* title) {
  Json out = Json::array();
  if (title) out.push_back(Json{{"title", title}, {"id", "0"}});
  // The id breaks ties between equal sort values, which keeps the order stable from one request to
  // the next.
  auto st = db.Prepare(fmt::format("SELECT id, title FROM {} ORDER BY sort, id", TableOf(list)));
  while (st.Step()) out.push_back(Json{{"title", st.Text(1)}, {"id", std::to_string(st.Int(0))}});
  return out;
}

OpResult GetCitiesHobbiesJobs(OpContext& ctx) {
  return OpResult::Ok(Json{{"jobs", ListJson(ctx.db, List::Jobs, "Сфера деятельности")},
                           {"cities", ListJson(ctx.db, List::Cities, "Город")},
                           {"hobbies", ListJson(ctx.db, List::Hobbies, nullptr)}});
}

// count(*) yields one row even for a user with no registrations, so the 0 branch only covers a
// step that gives no row.
int64_t PlaysCount(Database& db, int64_t userId) {
  auto st = db.Prepare("SELECT count(*) FROM play_registrations WHERE user_id = ?");
  st.Bind(1, userId);
  return st.Step() ? st.Int(0) : 0;
}

// The moderator accepts every edit once its time has come.
void ApplyDueEdit(OpContext& ctx, int64_t userId) {
  // No timer applies edits: a due one waits here until the user's next get_my_info. An edit saved
  // at 1000 has apply_at 1002, so a call at 1001 finds nothing and a call at 1002 applies it.
  auto st = ctx.db.Prepare(
      "SELECT first_name, surname, middle_name, sex, birthday, city_id, job_id, hobby_id, instagram "
      "FROM profile_edits WHERE user_id = ? AND apply_at <= ?");
  st.Bind(1, userId).Bind(2, ctx.now);
  if (!st.Step()) return;
  // The edit row holds no photo, so the current photoUrl is read now and carried over; otherwise
  // SetProfile would be given a profile without it.
  auto user = FindUserById(ctx.db, userId);
  if (!user) return;
  Profile p = Profile{st.Text(0), st.Text(1), st.Text(2), st.Text(3), st.Text(4),
                      st.Text(5), st.Text(6), st.Text(7), st.Text(8), user->photoUrl};
  // The new profile and the removal of the pending row belong in one transaction, so an edit
  // cannot be applied and still be left waiting.
  Transaction tx(ctx.db);
  SetProfile(ctx.db, userId, p);
  auto del = ctx.db.Prepare("DELETE FROM profile_edits WHERE user_id = ?");
  del.Bind(1, userId);
  del.Run();
  tx.Commit();
}

OpResult GetMyInfo(OpContext& ctx) {
  // This must come before the user is loaded, or the reply would show the old data for an edit
  // that has just become due.
  ApplyDueEdit(ctx, *ctx.userId);
  auto user = FindUserById(ctx.db, *ctx.userId);
  if (!user) return OpResult::Fail(err::kNotSignedIn);
  const User& u = *user;
  Json r = Json::object();
  r["id"] = std::to_string(u.id);
  r["first_name"] = PercentEncode(u.firstName);
  r["surname"] = PercentEncode(u.surname);
  r["middle_name"] = PercentEncode(u.middleName);
  r["sex"] = u.sex;
  r["birthday"] = u.birthday;
  r["city_id"] = u.cityId;
  r["job_id"] = u.jobId;
  r["hobby_id"] = u.hobbyIds;
  r["instagram"] = PercentEncode(u.instagram);
  r["photo_url"] = u.photoUrl;
  r["plays_count"] = std::to_string(PlaysCount(ctx.db, u.id));
  r["subscriptions_count"] = "0";
  r["subscribers_count"] = "0";
  r["good_deals_count"] = "0";
  // The phone is stored without its plus sign, which is added here. An empty phone stays empty
  // instead of turning into a lone plus.
  r["phone"] = u.phone.empty() ? std::string() : PercentEncode("+" + u.phone);
  r["email"] = u.email;
  r["coins"] = std::to_string(u.coins);
  r["premium"] = IsPremium(u, ctx.now) ? "1" : "0";
  r["guest"] = u.guest ? "1" : "0";
  r["photos"] = UserPhotosJson(ctx, u.id);
  return OpResult::Ok(std::move(r));
}

// Strips spaces at both ends, but not tabs or line breaks. For " Anna " first is 1 and last is 4,
// so four characters are kept. Text of spaces alone must return early, because substr throws when
// it starts at npos.
std::string Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Checks and copies the fields both profile operations share into p. keepWhenEmpty: an empty
// birthday, city or job leaves the stored one (the edit form sends "" for an untouched picker).
std::optional<OpResult> ReadProfileFields(OpContext& ctx, Profile& p, bool keepWhenEmpty) {
  // Returns nullopt on success and the error reply otherwise. Fields are written to p as they
  // pass, so after an error p may be half changed; callers pass a copy and drop it.
  for (const char* key : {"first_name", "surname"}) {
    if (!ctx.Has(key)) return OpResult::Bad(fmt::format("{}: missing", key));
    if (!IsName(ctx.Value(key))) return OpResult::Bad(fmt::format("{}: not a name", key));
  }
  p.firstName = Trimmed(ctx.Value("first_name"));
  p.surname = Trimmed(ctx.Value("surname"));
  for (const char* key : {"middle_name", "instagram"})
    if (ctx.Has(key) && !IsShortText(ctx.Value(key)))
      return OpResult::Bad(fmt::format("{}: too long or not text", key));
  // An absent optional field leaves what p already holds, which is the stored value both callers
  // start from.
  if (ctx.Has("middle_name")) p.middleName = Trimmed(ctx.Value("middle_name"));
  if (ctx.Has("instagram")) p.instagram = Trimmed(ctx.Value("instagram"));
  if (ctx.Has("sex")) {
    if (!IsSex(ctx.Value("sex"))) return OpResult::Bad("sex: not \"0\" or \"1\"");
    p.sex = ctx.Value("sex");
  }

  if (!ctx.Has("birthday")) return OpResult::Bad("birthday: missing");
  std::string birthday = ctx.Value("birthday");
  // Without keepWhenEmpty an empty birthday goes through the same check as any other value. What
  // gets stored is the parsed number written out again, not the request text.
  if (!(keepWhenEmpty && birthday.empty())) {
    auto seconds = BirthdaySeconds(birthday, ctx.now);
    if (!seconds) return OpResult::Bad("birthday: not Unix seconds from 1900 to now");
    p.birthday = std::to_string(*seconds);
  }

  // Ties a request key to the list that validates it and the field of p that receives it, so city
  // and job share one loop.
  struct Pick {
    const char* key;
    List list;
    std::string* into;
  };
  for (const Pick& pick : {Pick{"city_id", List::Cities, &p.cityId}, Pick{"job_id", List::Jobs, &p.jobId}}) {
    // A missing key is not the same as an empty value: the edit form may send an empty city or
    // job, but it must send both keys.
    if (!ctx.Has(pick.key)) {
      if (pick.list == List::Jobs && !keepWhenEmpty) continue;  // the sign-up step has no job
      return OpResult::Bad(fmt::format("{}: missing", pick.key));
    }
    std::string value = ctx.Value(pick.key);
    if (keepWhenEmpty && value.empty()) continue;
    auto id = PositiveId(value);
    if (!id || !Exists(ctx.db, pick.list, *id))
      return OpResult::Bad(fmt::format("{}: no such item", pick.key));
    *pick.into = std::to_string(*id);
  }
  return std::nullopt;
}

// Guests pass without a confirmed phone; other users need smsConfirmed. Both callers ask this
// after the field checks, so a bad field is reported first, and before anything is written.
std::optional<OpResult> RequireConfirmed(const User& u) {
  if (!u.guest && !u.smsConfirmed) return OpResult::Fail(err::kSmsRequired);
  return std::nullopt;
}

// The starting point for both profile operations: whatever a request does not overwrite keeps its
// stored value. The values are matched to Profile's fields by position, so the order matters here
// and in ApplyDueEdit; cityId and jobId are both strings, and swapping them would still compile.
Profile ProfileOf(const User& u) {
  return Profile{u.firstName, u.surname, u.middleName, u.sex,       u.birthday,
                 u.cityId,    u.jobId,   u.hobbyIds,   u.instagram, u.photoUrl};
}

OpResult SetUserData(OpContext& ctx) {
  auto user = FindUserById(ctx.db, *ctx.userId);
  if (!user) return OpResult::Fail(err::kNotSignedIn);
  Profile p = ProfileOf(*user);
  // With false, an empty birthday or city is not taken to mean "keep the old one", and job_id may
  // be absent.
  if (auto bad = ReadProfileFields(ctx, p, false)) return *bad;
  if (auto unconfirmed = RequireConfirmed(*user)) return *unconfirmed;
  SetProfile(ctx.db, user->id, p);
  // Loaded again so that the name and userinfo_required in the reply reflect the record after the
  // write; the earlier copy still has the old values.
  auto updated = FindUserById(ctx.db, user->id);
  if (!updated) return OpResult::Fail(err::kNotSignedIn);
  return OpResult::Ok(Json{{"user_id", std::to_string(updated->id)},
                           {"my_fio", ShortName(*updated)},
                           {"userinfo_required", NeedsUserInfo(*updated) ? "1" : "0"}});
}

// The profile form sends every field. The edit is checked now and applied once the moderator
// accepted it (kModerationSeconds later); until then get_my_info shows the old data.
OpResult UpdateUserData(OpContext& ctx) {
  auto user = FindUserById(ctx.db, *ctx.userId);
  if (!user) return OpResult::Fail(err::kNotSignedIn);
  // ReadProfileFields treats the first three of these as optional and does not look at hobby_id,
  // so their presence is checked here.
  for (const char* key : {"middle_name", "sex", "instagram", "hobby_id"})
    if (!ctx.Has(key)) return OpResult::Bad(fmt::format("{}: missing", key));
  Profile p = ProfileOf(*user);
  if (auto bad = ReadProfileFields(ctx, p, true)) return *bad;
  auto hobbies = IdList(ctx.Value("hobby_id"), kMaxHobbies);
  if (!hobbies) return OpResult::Bad(fmt::format("hobby_id: not up to {} ids joined by \",\"", kMaxHobbies));
  std::string hobbyIds;
  // Every id must exist, and the stored list is rebuilt from the parsed numbers with a comma
  // before each one but the first: 3 and 7 become "3,7".
  for (int64_t id : *hobbies) {
    if (!Exists(ctx.db, List::Hobbies, id)) return OpResult::Bad("hobby_id: no such hobby");
    if (!hobbyIds.empty()) hobbyIds += ',';
    hobbyIds += std::to_string(id);
  }
  p.hobbyIds = hobbyIds;
  if (auto unconfirmed = RequireConfirmed(*user)) return *unconfirmed;
  // user_id is the primary key, so a second save replaces the waiting row and restarts the delay:
  // saved at 1000 and again at 1001, the edit is due at 1003, not 1002.
  auto st = ctx.db.Prepare(
      "INSERT OR REPLACE INTO profile_edits(user_id, apply_at, first_name, surname, middle_name, sex, "
      "birthday, city_id, job_id, hobby_id, instagram) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  st.Bind(1, user->id)
      .Bind(2, ctx.now + kModerationSeconds)
      .Bind(3, p.firstName)
      .Bind(4, p.surname)
      .Bind(5, p.middleName)
      .Bind(6, p.sex)
      .Bind(7, p.birthday)
      .Bind(8, p.cityId)
      .Bind(9, p.jobId)
      .Bind(10, p.hobbyIds)
      .Bind(11, p.instagram);
  st.Run();
  // The name comes from the record as loaded, not from p, so it agrees with what get_my_info shows
  // until the edit is applied.
  return OpResult::Ok(Json{{"my_fio", ShortName(*user)}, {"moderation", "1"}});
}

// Irreversible: the account and everything that belongs to it go, and all its sessions end.
OpResult DeleteAccount(OpContext& ctx) {
  auto user = FindUserById(ctx.db, *ctx.userId);
  if (!user) return OpResult::Fail(err::kNotSignedIn);
  Transaction tx(ctx.db);
  if (ctx.registry) ctx.registry->DeleteUserRows(ctx.db, user->id);
  // The codes are looked up by phone rather than by user id, so this relies on the record loaded
  // before the deletion.
  if (!user->phone.empty()) DropSmsCodes(ctx.db, user->phone);
  DeleteUser(ctx.db, user->id);
  tx.Commit();
  // Set after the commit, so an exception during the deletion leaves the sessions alone.
  ctx.signOutEverywhere = user->id;
  ctx.signOut = true;
  return OpResult::Ok();
}

// The client sends these without data around account deletion and at start; this back end keeps
// no older data formats, so there is nothing to migrate.
OpResult Migration(OpContext&) { return OpResult::Ok(); }

}  // namespace

// Handlers registered as SignedIn dereference ctx.userId without testing it, so they must not be
// opened to Anyone. The picker seed inserts into the tables of kPickerSchema and needs them to
// exist.
void RegisterProfileArea(Registry& registry) {
  registry.AddSchema(kPickerSchema);
  registry.AddSeed("pickers", SeedPickers);
  registry.AddSchema(kEditsSchema);
  // DeleteAccount does not name profile_edits itself; it leaves rows kept per user to the
  // registry's DeleteUserRows.
  registry.AddUserTable("profile_edits", "user_id");
  registry.AddOp(OpCode::get_cities_hobbies_jobs, Access::Anyone, GetCitiesHobbiesJobs);
  registry.AddOp(OpCode::get_my_info, Access::SignedIn, GetMyInfo);
  registry.AddOp(OpCode::set_user_data, Access::SignedIn, SetUserData);
  registry.AddOp(OpCode::update_user_data, Access::SignedIn, UpdateUserData);
  registry.AddOp(OpCode::delete_account, Access::SignedIn, DeleteAccount);
  registry.AddOp(OpCode::migration, Access::Anyone, Migration);
  registry.AddOp(OpCode::migration2, Access::Anyone, Migration);
  registry.AddOp(OpCode::migration3, Access::Anyone, Migration);
}

}  // namespace lumora::devserver
