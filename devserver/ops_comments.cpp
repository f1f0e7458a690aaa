// Comments on plays, profiles and photos, and the messages sent from them.
#include <fmt/format.h>

#include "devserver/codec.h"
#include "devserver/ops.h"
#include "devserver/users.h"
#include "devserver/validate.h"

namespace lumora::devserver {
namespace {

// object: "play", "user" or "user_photo"; root_id: the root comment of the thread (its own id
// for a root), so a thread is read in one pass; deleted rows stay for the ids' sake.
constexpr const char* kCommentsSchema = R"sql(
CREATE TABLE IF NOT EXISTS comments(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  object TEXT NOT NULL,
  object_id INTEGER NOT NULL,
  parent_id INTEGER NOT NULL DEFAULT 0,
  root_id INTEGER NOT NULL DEFAULT 0,
  user_id INTEGER NOT NULL,
  author_name TEXT NOT NULL DEFAULT '',
  is_admin INTEGER NOT NULL DEFAULT 0,
  comment TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL DEFAULT 0,
  deleted INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS comments_by_object ON comments(object, object_id, deleted);
CREATE TABLE IF NOT EXISTS user_bans(
  user_id INTEGER NOT NULL,
  banned_user_id INTEGER NOT NULL,
  created_at INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(user_id, banned_user_id)
);
CREATE TABLE IF NOT EXISTS messages(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sender_id INTEGER NOT NULL,
  receiver_user_id INTEGER NOT NULL,
  theme_id INTEGER NOT NULL DEFAULT 0,
  message TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
)sql";

// Longer texts are refused; the client sends what was typed.
constexpr size_t kMaxCommentCharacters = 20000;
constexpr size_t kMaxMessageCharacters = 20000;

// Valid UTF-8 with line breaks and tabs but no other control characters, not blank.
bool IsCommentText(std::string_view text, size_t maxCharacters) {
  // The check runs on a copy in which newline, carriage return and tab have become spaces, so
  // these three get past IsCleanText while other control characters still reach it. The caller's
  // text is not touched: a line break is tested as a space but stored as typed.
  std::string flat;
  flat.reserve(text.size());
  bool blank = true;
  for (char ch : text) {
    const bool lineBreak = ch == '\n' || ch == '\r' || ch == '\t';
    flat.push_back(lineBreak ? ' ' : ch);
    // A single byte other than a space or one of the three breaks is enough. Empty text skips the
    // loop and is refused as blank too.
    if (!lineBreak && ch != ' ') blank = false;
  }
  return !blank && IsCleanText(flat) && CountCharacters(text) <= maxCharacters;
}

std::string AvatarOf(const OpContext& ctx, int64_t userId, const std::string& photoUrl) {
  if (!photoUrl.empty()) return photoUrl;
  // Administration comments are seeded with user id 0, for which the formula below would give
  // avatar0.png.
  if (userId <= 0) return MediaUrl(ctx, "avatar1.png");
  return MediaUrl(ctx, fmt::format("avatar{}.png", (userId - 1) % 10 + 1));
}

// The name stored with the comment comes first, for rows such as the administration's that have no
// account behind them. InsertComment leaves that column empty, so other names are taken from the
// account at reading time and a rename shows on old comments as well.
std::string FioOf(int64_t userId, const std::string& first, const std::string& surname,
                  const std::string& stored) {
  if (!stored.empty()) return stored;
  if (first.empty()) return fmt::format("Гость_{}", userId);
  return surname.empty() ? first : first + " " + surname;
}

bool PlayExists(Database& db, int64_t id) {
  auto st = db.Prepare("SELECT 1 FROM plays WHERE id = ?");
  st.Bind(1, id);
  return st.Step();
}

// Looks at accounts alone, unlike FindPerson, which also accepts id 0 and demo winners without an
// account. SendMessage relies on the narrower test.
bool UserExists(Database& db, int64_t id) { return FindUserById(db, id).has_value(); }

// What the handlers need to check a comment's place, thread and author before they change it; the
// text is not loaded.
struct Stored {
  int64_t id = 0, objectId = 0, parentId = 0, rootId = 0, userId = 0;
  std::string object;
};

// A deleted comment looks the same as a missing one, so it can be neither answered, edited nor
// deleted again.
std::optional<Stored> FindComment(Database& db, int64_t id) {
  auto st = db.Prepare(
      "SELECT id, object, object_id, parent_id, root_id, user_id FROM comments WHERE id = ? AND deleted = 0");
  st.Bind(1, id);
  if (!st.Step()) return std::nullopt;
  // The values follow the member order of Stored, not the column order: object is column 1 but the
  // last member. A change to either list has to be matched here.
  return Stored{st.Int(0), st.Int(2), st.Int(3), st.Int(4), st.Int(5), st.Text(1)};
}

// Roots newest first, each followed by its answers oldest first: an answer always comes after
// the comment it answers.
Json CommentList(OpContext& ctx, std::string_view object, int64_t objectId, int64_t offset, int64_t limit) {
  // The LEFT JOIN keeps comments whose author has no users row, and ifnull turns the missing
  // columns into the empty strings that FioOf and AvatarOf test for. In the ordering, "parent_id
  // <> 0" is 0 for a root and 1 for an answer. With root 5, its answers 7 and 9, and root 8, the
  // list reads 8, 5, 7, 9. LIMIT counts rows, not threads, so a page can begin in the middle of a
  // thread.
  auto st = ctx.db.Prepare(
      "SELECT c.id, c.parent_id, c.user_id, c.is_admin, c.author_name, c.comment, c.created_at, "
      "ifnull(u.first_name, ''), ifnull(u.surname, ''), ifnull(u.photo_url, ''), "
      "EXISTS(SELECT 1 FROM user_bans b WHERE b.user_id = ? AND b.banned_user_id = c.user_id) "
      "FROM comments c LEFT JOIN users u ON u.id = c.user_id "
      "WHERE c.object = ? AND c.object_id = ? AND c.deleted = 0 "
      "ORDER BY c.root_id DESC, c.parent_id <> 0, c.id ASC LIMIT ? OFFSET ?");
  // The first placeholder stands in the select list, so the reader's id is bound before the
  // object. A reader who is not signed in binds -1, an id no block is stored under, and gets
  // "banned" false throughout.
  st.Bind(1, ctx.userId.value_or(-1)).Bind(2, object).Bind(3, objectId).Bind(4, limit).Bind(5, offset);
  Json list = Json::array();
  while (st.Step()) {
    const int64_t userId = st.Int(2);
    // Numbers go out as decimal text, but "banned" is a real boolean. Comments by a blocked author
    // stay in the list and are merely flagged.
    list.push_back(Json{{"id", std::to_string(st.Int(0))},
                        {"parent_id", std::to_string(st.Int(1))},
                        {"user_id", std::to_string(userId)},
                        {"is_admin", st.Int(3) != 0 ? "1" : "0"},
                        {"user_fio", FioOf(userId, st.Text(7), st.Text(8), st.Text(4))},
                        {"photo", AvatarOf(ctx, userId, st.Text(9))},
                        {"comment", PercentEncode(st.Text(5))},
                        {"date", std::to_string(st.Int(6))},
                        {"banned", st.Int(10) != 0}});
  }
  return list;
}

// The result carries the error: nullopt means success and out is set, anything else is the reply
// to return at once. On failure out keeps its old value.
std::optional<OpResult> ReadId(const OpContext& ctx, const char* key, int64_t& out) {
  if (!ctx.Has(key)) return OpResult::Bad(fmt::format("{}: missing", key));
  auto id = PositiveId(ctx.Value(key));
  if (!id) return OpResult::Bad(fmt::format("{}: not an id", key));
  out = *id;
  return std::nullopt;
}

// "0" for a root, else a live comment on the same object.
std::optional<OpResult> ReadParent(const OpContext& ctx, std::string_view object, int64_t objectId,
                                   int64_t& parent, int64_t& root) {
  // Cleared before the early return, because InsertComment takes root 0 as the order to start a
  // new thread.
  parent = 0;
  root = 0;
  // A missing key, an empty value and "0" all mean a root comment.
  std::string text = ctx.Has("comment_id") ? ctx.Value("comment_id") : "0";
  if (text.empty() || text == "0") return std::nullopt;
  auto id = PositiveId(text);
  if (!id) return OpResult::Bad("comment_id: not an id");
  auto found = FindComment(ctx.db, *id);
  // Object and id are compared together, since a play, a profile and a photo can share a number.
  // Without this test an answer would take its root_id from a thread on another object and be
  // sorted by it here.
  if (!found || found->object != object || found->objectId != objectId)
    return OpResult::Fail(err::kNotFound, "comment_id: no such comment on this object");
  parent = found->id;
  // The root is inherited, not replaced by the parent, so answers to answers stay in one thread.
  // If comment 6 answers root 4, an answer to 6 gets parent 6 and root 4.
  root = found->rootId;
  return std::nullopt;
}

std::optional<OpResult> ReadText(const OpContext& ctx, const char* key, size_t maxCharacters,
                                 std::string& out) {
  if (!ctx.Has(key)) return OpResult::Bad(fmt::format("{}: missing", key));
  // Written before the check, so after a refusal out holds the refused text; callers have to
  // return on an error.
  out = ctx.Value(key);
  if (!IsCommentText(out, maxCharacters))
    return OpResult::Bad(fmt::format("{}: blank, too long or not text", key));
  return std::nullopt;
}

// Needs a signed-in user, as the author is read from ctx.userId unchecked. Parent and root should
// be the pair ReadParent produced.
int64_t InsertComment(OpContext& ctx, std::string_view object, int64_t objectId, int64_t parent, int64_t root,
                      const std::string& text) {
  // A root's own id is known only after the insert, so its root_id takes a second write. The
  // transaction ties the two together: a root left with root_id 0 would sort behind the other
  // threads and pass 0 on to its answers, each of which would then start a thread of its own.
  Transaction tx(ctx.db);
  auto st = ctx.db.Prepare(
      "INSERT INTO comments(object, object_id, parent_id, root_id, user_id, comment, created_at) "
      "VALUES(?, ?, ?, ?, ?, ?, ?)");
  st.Bind(1, object)
      .Bind(2, objectId)
      .Bind(3, parent)
      .Bind(4, root)
      .Bind(5, *ctx.userId)
      .Bind(6, text)
      .Bind(7, ctx.now);
  st.Run();
  const int64_t id = ctx.db.LastInsertId();
  if (root == 0) {
    auto own = ctx.db.Prepare("UPDATE comments SET root_id = ? WHERE id = ?");
    own.Bind(1, id).Bind(2, id);
    own.Run();
  }
  tx.Commit();
  return id;
}

// The comment and every answer below it.
void DeleteThread(Database& db, int64_t id) {
  // Starts from the given id and keeps adding comments whose parent is already in the set; UNION
  // drops repeats, so the recursion ends. If 7 answers 5 and 9 answers 7, deleting 7 marks 7 and 9
  // and leaves 5, which a match on root_id could not do. Answers by other users go too. Who may
  // delete is for the callers to check.
  auto st = db.Prepare(
      "WITH RECURSIVE thread(id) AS (SELECT ? UNION SELECT c.id FROM comments c JOIN thread t ON c.parent_id "
      "= t.id) "
      "UPDATE comments SET deleted = 1 WHERE id IN (SELECT id FROM thread)");
  st.Bind(1, id);
  st.Run();
}

// Checks no ownership; EditComment and CommentEdit do that first. The id and created_at stay, so
// an edited comment keeps its place and its date in the list.
void UpdateText(OpContext& ctx, int64_t id, const std::string& text) {
  auto st = ctx.db.Prepare("UPDATE comments SET comment = ?, updated_at = ? WHERE id = ?");
  st.Bind(1, text).Bind(2, ctx.now).Bind(3, id);
  st.Run();
}

// --- play comments

OpResult GetPlayComments(OpContext& ctx) {
  int64_t playId = 0;
  if (auto bad = ReadId(ctx, "play_id", playId)) return *bad;
  // Without paging keys the reply holds the first 1000 rows.
  int64_t offset = 0, limit = 1000;
  if (ctx.Has("offset")) {
    std::string v = ctx.Value("offset");
    // Zero is a proper offset but not a positive id, so it is let through by hand.
    auto n = v == "0" ? std::optional<int64_t>(0) : PositiveId(v);
    if (!n) return OpResult::Bad("offset: not a number");
    offset = *n;
  }
  if (ctx.Has("limit")) {
    auto n = PositiveId(ctx.Value("limit"));
    // 1000 itself passes and 1001 is refused, not cut down to 1000.
    if (!n || *n > 1000) return OpResult::Bad("limit: not 1 to 1000");
    limit = *n;
  }
  // An unknown play is an error, which keeps it apart from a play with no comments yet.
  if (!PlayExists(ctx.db, playId)) return OpResult::Fail(err::kNotFound, "play_id: no such play");
  return OpResult::Ok(Json{{"comments", CommentList(ctx, "play", playId, offset, limit)}});
}

OpResult AddComment(OpContext& ctx) {
  int64_t playId = 0, parent = 0, root = 0;
  if (auto bad = ReadId(ctx, "play_id", playId)) return *bad;
  std::string text;
  if (auto bad = ReadText(ctx, "comment", kMaxCommentCharacters, text)) return *bad;
  if (!PlayExists(ctx.db, playId)) return OpResult::Fail(err::kNotFound, "play_id: no such play");
  // Comes after playId is known, since the answered comment must stand on that same play.
  if (auto bad = ReadParent(ctx, "play", playId, parent, root)) return *bad;
  const int64_t id = InsertComment(ctx, "play", playId, parent, root, text);
  // The key changes meaning between request and reply: sent in, comment_id is the comment being
  // answered; sent back, it is the new one.
  return OpResult::Ok(Json{{"comment_id", std::to_string(id)}});
}

// A play comment of the signed-in author.
std::optional<OpResult> OwnPlayComment(OpContext& ctx, int64_t& id) {
  // The play id is used for the match alone and is not handed back. A comment that exists but
  // stands on another play is reported as not found.
  int64_t playId = 0;
  if (auto bad = ReadId(ctx, "comment_id", id)) return *bad;
  if (auto bad = ReadId(ctx, "play_id", playId)) return *bad;
  auto found = FindComment(ctx.db, id);
  if (!found || found->object != "play" || found->objectId != playId)
    return OpResult::Fail(err::kNotFound, "comment_id: no such comment on this play");
  // Another user's comment gets the same error code as a missing one; just the text differs.
  if (found->userId != *ctx.userId) return OpResult::Fail(err::kNotFound, "comment_id: not the author's");
  return std::nullopt;
}

OpResult EditComment(OpContext& ctx) {
  int64_t id = 0;
  std::string text;
  // Both checks come before the write, so a refused edit leaves the text and updated_at as they
  // were.
  if (auto bad = ReadText(ctx, "comment", kMaxCommentCharacters, text)) return *bad;
  if (auto bad = OwnPlayComment(ctx, id)) return *bad;
  UpdateText(ctx, id, text);
  return OpResult::Ok();
}

OpResult DeletePlayComment(OpContext& ctx) {
  int64_t id = 0;
  if (auto bad = OwnPlayComment(ctx, id)) return *bad;
  DeleteThread(ctx.db, id);
  return OpResult::Ok();
}

// --- profile and photo comments

std::optional<OpResult> ReadObject(const OpContext& ctx, std::string& object, int64_t& objectId) {
  if (!ctx.Has("object")) return OpResult::Bad("object: missing");
  object = ctx.Value("object");
  // Plays are refused here because they have their own operations, which look the play up first.
  if (object != "user" && object != "user_photo") return OpResult::Bad("object: not user or user_photo");
  if (auto bad = ReadId(ctx, "id", objectId)) return *bad;
  // Every public profile has a wall, a demo winner's too.
  if (object == "user" && !FindPerson(ctx, objectId))
    return OpResult::Fail(err::kNotFound, "id: no such user");
  return std::nullopt;
}

OpResult GetComments(OpContext& ctx) {
  std::string object;
  int64_t objectId = 0;
  if (auto bad = ReadObject(ctx, object, objectId)) return *bad;
  // These lists take no paging keys: the reply stops after 1000 rows.
  return OpResult::Ok(Json{{"comments", CommentList(ctx, object, objectId, 0, 1000)}});
}

OpResult CommentAdd(OpContext& ctx) {
  std::string object, text;
  int64_t objectId = 0, parent = 0, root = 0;
  if (auto bad = ReadObject(ctx, object, objectId)) return *bad;
  if (auto bad = ReadText(ctx, "comment", kMaxCommentCharacters, text)) return *bad;
  // Uses the object and id that ReadObject has accepted, so an answer stays on the wall or photo
  // of the comment it answers.
  if (auto bad = ReadParent(ctx, object, objectId, parent, root)) return *bad;
  const int64_t id = InsertComment(ctx, object, objectId, parent, root, text);
  return OpResult::Ok(Json{{"comment_id", std::to_string(id)}});
}

OpResult CommentEdit(OpContext& ctx) {
  int64_t id = 0;
  std::string text;
  // Here "id" is the comment itself, while in CommentAdd and GetComments it is the profile or
  // photo.
  if (auto bad = ReadId(ctx, "id", id)) return *bad;
  if (auto bad = ReadText(ctx, "comment", kMaxCommentCharacters, text)) return *bad;
  auto found = FindComment(ctx.db, id);
  // Play comments are changed through EditComment, which also asks for a matching play_id.
  if (!found || found->object == "play") return OpResult::Fail(err::kNotFound, "id: no such comment");
  if (found->userId != *ctx.userId) return OpResult::Fail(err::kNotFound, "id: not the author's");
  UpdateText(ctx, id, text);
  return OpResult::Ok();
}

// The photo's owner keeps the thread under it clean, as a profile's owner keeps the wall.
bool OwnsPhoto(OpContext& ctx, int64_t photoId) {
  // A photo id without a row in user_photos has no owner, which leaves the thread under it to the
  // authors of its comments.
  auto st = ctx.db.Prepare("SELECT 1 FROM user_photos WHERE id = ? AND user_id = ?");
  st.Bind(1, photoId).Bind(2, *ctx.userId);
  return st.Step();
}

// The author, or the owner of the profile or the photo the comment stands on.
OpResult CommentDelete(OpContext& ctx) {
  int64_t id = 0;
  if (auto bad = ReadId(ctx, "id", id)) return *bad;
  auto found = FindComment(ctx.db, id);
  if (!found || found->object == "play") return OpResult::Fail(err::kNotFound, "id: no such comment");
  const bool author = found->userId == *ctx.userId;
  // A wall's object id is the profile's user id, so it compares directly; a photo has to be looked
  // up first, and the && below skips that query for wall comments. User 5 may thus remove what
  // user 8 wrote on wall 5, together with the answers below it.
  const bool wallOwner = found->object == "user" && found->objectId == *ctx.userId;
  const bool photoOwner = found->object == "user_photo" && OwnsPhoto(ctx, found->objectId);
  if (!author && !wallOwner && !photoOwner)
    return OpResult::Fail(err::kNotFound, "id: neither the author's nor on the own wall or photo");
  DeleteThread(ctx.db, id);
  return OpResult::Ok();
}

// --- bans and messages

OpResult BanUser(OpContext& ctx) {
  int64_t userId = 0;
  if (auto bad = ReadId(ctx, "user_id", userId)) return *bad;
  if (!ctx.Has("ban")) return OpResult::Bad("ban: missing");
  std::string ban = ctx.Value("ban");
  if (ban != "1" && ban != "0") return OpResult::Bad("ban: not \"0\" or \"1\"");
  if (userId == *ctx.userId) return OpResult::Bad("user_id: the user themself");
  // FindPerson, not UserExists, so that a demo winner without an account can be blocked too.
  if (!FindPerson(ctx, userId)) return OpResult::Fail(err::kNotFound, "user_id: no such user");
  if (ban == "1") {
    // Blocking twice keeps the first row and its created_at, by which GetBannedUsers sorts.
    // CommentList reads the row to flag comments and SendMessage reads it to refuse messages.
    auto st = ctx.db.Prepare(
        "INSERT OR IGNORE INTO user_bans(user_id, banned_user_id, created_at) VALUES(?, ?, ?)");
    st.Bind(1, *ctx.userId).Bind(2, userId).Bind(3, ctx.now);
    st.Run();
  } else {
    // Lifting a block that does not exist deletes nothing and still succeeds.
    auto st = ctx.db.Prepare("DELETE FROM user_bans WHERE user_id = ? AND banned_user_id = ?");
    st.Bind(1, *ctx.userId).Bind(2, userId);
    st.Run();
  }
  // No "user_id" here: the client takes that key of any reply as the signed-in user.
  return OpResult::Ok(Json{{"ban", ban}});
}

// Receiver "0" is the administration.
OpResult SendMessage(OpContext& ctx) {
  if (!ctx.Has("receiver_user_id")) return OpResult::Bad("receiver_user_id: missing");
  std::string receiverText = ctx.Value("receiver_user_id");
  int64_t receiver = 0;
  // For "0" both the account lookup and the block test are skipped, and receiver stays 0.
  if (receiverText != "0") {
    auto id = PositiveId(receiverText);
    if (!id) return OpResult::Bad("receiver_user_id: not an id");
    if (!UserExists(ctx.db, *id)) return OpResult::Fail(err::kNotFound, "receiver_user_id: no such user");
    receiver = *id;
    // A user who blocked the sender gets nothing from them.
    auto banned = ctx.db.Prepare("SELECT 1 FROM user_bans WHERE user_id = ? AND banned_user_id = ?");
    // The receiver is bound as the one who blocked and the sender as the one blocked. The other
    // way round, users would be kept from writing to those they had blocked themselves.
    banned.Bind(1, receiver).Bind(2, *ctx.userId);
    if (banned.Step())
      return OpResult::Fail(err::kUserBlocked, "receiver_user_id: the receiver blocked the sender");
  }
  int64_t theme = 0;
  // A missing, empty or "0" theme is stored as 0. Any other value must be an id, but it is not
  // looked up.
  if (ctx.Has("theme_id") && !ctx.Value("theme_id").empty() && ctx.Value("theme_id") != "0") {
    auto id = PositiveId(ctx.Value("theme_id"));
    if (!id) return OpResult::Bad("theme_id: not an id");
    theme = *id;
  }
  std::string text;
  if (auto bad = ReadText(ctx, "message", kMaxMessageCharacters, text)) return *bad;
  // Reached after every field has passed, so a refused message leaves no row.
  auto st = ctx.db.Prepare(
      "INSERT INTO messages(sender_id, receiver_user_id, theme_id, message, created_at) VALUES(?, ?, ?, ?, "
      "?)");
  st.Bind(1, *ctx.userId).Bind(2, receiver).Bind(3, theme).Bind(4, text).Bind(5, ctx.now);
  st.Run();
  return OpResult::Ok(Json{{"message_id", std::to_string(ctx.db.LastInsertId())}});
}

// --- demo data

std::optional<int64_t> DemoUserId(Database& db, const char* phone) {
  auto u = FindUserByPhone(db, phone);
  if (!u) return std::nullopt;
  return u->id;
}

void SeedComments(Database& db, const SeedContext& seed) {
  const char* phones[] = {"79990000001", "79990000002", "79990000003", "79990000004", "79990000005"};
  // Missing accounts are left out, so this can hold fewer than five ids and a position need not
  // match the phone at the same place.
  std::vector<int64_t> authors;
  for (const char* phone : phones)
    if (auto id = DemoUserId(db, phone)) authors.push_back(*id);
  if (authors.empty()) return;  // no demo accounts: no demo comments

  struct Demo {
    int64_t play;
    int author;   // index into the demo accounts; -1: the administration
    // Must point to an earlier line, because the loop below knows just the rows it has already
    // inserted. A line put into the middle shifts the indices after it, and the answers that use
    // them need adjusting.
    int answers;  // index of the demo comment answered (in this table), -1 for a root
    const char* text;
  };
  // In the order written; times run forward from two days before the first start.
  static constexpr Demo kDemo[] = {
      {1, 1, -1, "Очень хочу этот смартфон! Участвую уже в третий раз."},
      {1, 2, 0, "Удачи! Я тоже участвую."},
      {1, 3, -1, "Когда будут известны результаты?"},
      {1, -1, 2, "Результаты появятся сразу после окончания розыгрыша, следите за уведомлениями."},
      {1, 4, -1, "Спасибо организаторам за честные розыгрыши 👍"},
      {1, 0, -1, "Какой цвет у смартфона?"},
      {1, 1, 5, "На фото чёрный, но это не точно."},
      {1, 2, -1, "Подписалась на партнёра, жду результатов."},
      {1, 3, -1, "В прошлый раз не повезло, пробую снова."},
      {1, 4, -1, "А доставка по всей России?"},
      {1, -1, 9, "Да, доставляем по всей России бесплатно."},
      {1, 0, -1, "Всем удачи в розыгрыше!"},
      {1, 1, -1, "Зарегистрировалась за минуту, всё просто."},
      {1, 2, -1, "Интересно, сколько всего участников?"},
      {1, 3, -1, "Надеюсь, в этот раз повезёт 🍀"},
      {1, 4, -1, "Лучшее приложение для розыгрышей!"},
      {2, 1, -1, "Наушники с шумоподавлением — то, что нужно для метро."},
      {2, 0, 16, "Согласен, в метро без них никак."},
      {2, 2, -1, "Какая модель разыгрывается?"},
      {3, 3, -1, "Мечтаю побывать в Санкт-Петербурге белыми ночами!"},
      {3, 4, 19, "Обязательно съездите в Петергоф."},
      {3, 0, -1, "Проживание на сколько ночей?"},
      {4, -1, -1, "Розыгрыш скоро начнётся. Не забудьте зарегистрироваться!"},
      {4, 1, -1, "Робот-пылесос — мечта любой хозяйки."},
  };
  // Both run parallel to kDemo: entry i holds the row id and the thread root of line i. Answers
  // need them because the database hands out the ids, which need not start at 1.
  std::vector<int64_t> ids;
  std::vector<int64_t> roots;
  int64_t at = seed.now - 2 * 24 * 3600;
  for (const auto& d : kDemo) {
    // The 24 lines take 24 * 37 = 888 minutes, so the last one lies 33 hours 12 minutes before
    // seed.now. Up to 77 lines fit before the times would run into the future.
    at += 37 * 60;
    const bool admin = d.author < 0;
    // The remainder keeps the index in range when accounts are missing: with three authors, index
    // 4 becomes 4 % 3 = 1. The early return on an empty list keeps the divisor from being zero.
    const int64_t user = admin ? 0 : authors[static_cast<size_t>(d.author) % authors.size()];
    const int64_t parent = d.answers >= 0 ? ids[static_cast<size_t>(d.answers)] : 0;
    const int64_t root = d.answers >= 0 ? roots[static_cast<size_t>(d.answers)] : 0;
    // Written out here because InsertComment sets neither author_name nor is_admin and takes its
    // author from a signed-in user.
    auto st = db.Prepare(
        "INSERT INTO comments(object, object_id, parent_id, root_id, user_id, author_name, is_admin, "
        "comment, "
        "created_at) VALUES('play', ?, ?, ?, ?, ?, ?, ?, ?)");
    st.Bind(1, d.play).Bind(2, parent).Bind(3, root).Bind(4, user).Bind(5, admin ? "Администрация" : "");
    st.Bind(6, admin ? 1 : 0).Bind(7, d.text).Bind(8, at);
    st.Run();
    const int64_t id = db.LastInsertId();
    if (root == 0) {
      auto own = db.Prepare("UPDATE comments SET root_id = ? WHERE id = ?");
      own.Bind(1, id).Bind(2, id);
      own.Run();
    }
    ids.push_back(id);
    // Stores the final root, not the 0 a root line was inserted with, so that an answer to this
    // line joins its thread.
    roots.push_back(root == 0 ? id : root);
  }
  // The first demo account's profile wall.
  if (authors.size() > 1) {
    // Needs a second account as the author. The variable "at" still holds the time of the last
    // demo comment, which this one shares.
    auto st = db.Prepare(
        "INSERT INTO comments(object, object_id, parent_id, root_id, user_id, comment, created_at) "
        "VALUES('user', ?, 0, 0, ?, ?, ?)");
    st.Bind(1, authors[0])
        .Bind(2, authors[1])
        .Bind(3, "Привет! Поздравляю с победой в прошлом розыгрыше!")
        .Bind(4, at);
    st.Run();
    auto own = db.Prepare("UPDATE comments SET root_id = id WHERE id = ?");
    own.Bind(1, db.LastInsertId());
    own.Run();
  }
}

}  // namespace

void RegisterCommentsArea(Registry& registry) {
  registry.AddSchema(kCommentsSchema);
  registry.AddUserTable("comments", "user_id");
  registry.AddUserTable("user_bans", "user_id");
  // user_bans is entered under both columns, as a user can be the one who blocks or the one
  // blocked.
  registry.AddUserTable("user_bans", "banned_user_id");
  registry.AddUserTable("messages", "sender_id");
  registry.AddSeed("demo_comments", SeedComments);

  // The handlers registered with SignedIn read ctx.userId without a test. Opening one of them to
  // Anyone would mean handling an empty id first; the two reading operations already do.
  registry.AddOp(OpCode::get_play_comments, Access::Anyone, GetPlayComments);
  registry.AddOp(OpCode::add_comment, Access::SignedIn, AddComment);
  registry.AddOp(OpCode::edit_comment, Access::SignedIn, EditComment);
  // The names are near twins: add_comment, edit_comment and delete_comment serve plays, while
  // comment_add, comment_edit and comment_delete serve walls and photos.
  registry.AddOp(OpCode::delete_comment, Access::SignedIn, DeletePlayComment);
  registry.AddOp(OpCode::get_comments, Access::Anyone, GetComments);
  registry.AddOp(OpCode::comment_add, Access::SignedIn, CommentAdd);
  registry.AddOp(OpCode::comment_edit, Access::SignedIn, CommentEdit);
  registry.AddOp(OpCode::comment_delete, Access::SignedIn, CommentDelete);
  registry.AddOp(OpCode::ban_user, Access::SignedIn, BanUser);
  registry.AddOp(OpCode::send_message, Access::SignedIn, SendMessage);
}

}  // namespace lumora::devserver
