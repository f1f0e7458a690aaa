// Chats, the messages page, news. The messages table belongs to the comments area (it stores
// send_message); this area adds the read and deletion marks and what the screens read.
#include <fmt/format.h>

#include "devserver/codec.h"
#include "devserver/ops.h"
#include "devserver/users.h"
#include "devserver/validate.h"

namespace lumora::devserver {
namespace {

// Serves the chat list, single conversations, the message inbox and the news, and seeds demo
// content for them. Handlers parse request fields with small helpers, query the shared messages
// table for the signed-in user and build JSON replies. Deleting only marks the row for one side,
// so the queries that show or count messages have to test that mark. Two counters at the end apply
// the same unread rules for the notifications poll. Registration has to add the extra message
// columns and the news tables before these queries can run.
constexpr const char* kNewsSchema = R"sql(
CREATE TABLE IF NOT EXISTS news(
  id INTEGER PRIMARY KEY,
  date INTEGER NOT NULL,
  title TEXT NOT NULL,
  text TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS news_reads(
  user_id INTEGER NOT NULL,
  news_id INTEGER NOT NULL,
  PRIMARY KEY(user_id, news_id)
);
)sql";

constexpr int64_t kDay = 24 * 60 * 60;
constexpr int64_t kMaxPage = 500;

// A message as the user sees it: not deleted on their side.
constexpr const char* kVisible =
    "((sender_id = :me AND deleted_by_sender = 0) OR (receiver_user_id = :me AND deleted_by_receiver = 0))";

// Keeps three cases apart: an absent key gives the fallback, a well-formed value gives its number,
// and a malformed one gives nullopt, which the caller must turn into an error. "0" is answered
// before PositiveId, since zero is a proper offset or count though not an id.
std::optional<int64_t> ReadCount(const OpContext& ctx, const char* key, int64_t fallback) {
  if (!ctx.Has(key)) return fallback;
  const std::string v = ctx.Value(key);
  if (v == "0") return 0;
  return PositiveId(v);
}

// "user_id" of a partner: "0" (the administration) or an id.
std::optional<int64_t> ReadPartner(const OpContext& ctx) {
  if (!ctx.Has("user_id")) return std::nullopt;
  const std::string v = ctx.Value("user_id");
  if (v == "0") return 0;
  return PositiveId(v);
}

// Puts literal digits in place of a named parameter. SQLite would number a :me left in the text as
// a parameter too and shift the positions that Bind uses for the ? marks. The name is matched as
// plain text, so :me must not share a query with a longer name such as :message.
std::string Replace(std::string sql, const char* name, int64_t value) {
  const std::string key = name, text = std::to_string(value);
  // The search resumes behind the inserted digits, so a replacement is not scanned again and the
  // loop ends.
  for (size_t p = sql.find(key); p != std::string::npos; p = sql.find(key, p + text.size()))
    sql.replace(p, key.size(), text);
  return sql;
}

OpResult GetChats(OpContext& ctx) {
  // Dereferenced without a test, which relies on the operation being registered as
  // Access::SignedIn. GetNews is open to anyone and has to test it.
  const int64_t me = *ctx.userId;
  // The partner and the newest visible message of each conversation.
  const std::string sql = Replace(
      std::string("SELECT CASE WHEN sender_id = :me THEN receiver_user_id ELSE sender_id END AS partner, "
                  "max(id) FROM messages WHERE ") +
          kVisible + " GROUP BY partner ORDER BY max(id) DESC",
      ":me", me);
  // Grouping by the other side joins both directions: with me = 7, rows from 7 to 9 and from 9 to
  // 7 both give partner 9. max(id) stands for the newest message, so the chat order follows
  // insertion and not created_at.
  auto st = ctx.db.Prepare(sql);
  std::vector<std::pair<int64_t, int64_t>> chats;
  while (st.Step()) chats.emplace_back(st.Int(0), st.Int(1));
  Json list = Json::array();
  for (auto [partner, last] : chats) {
    auto m = ctx.db.Prepare("SELECT message, created_at FROM messages WHERE id = ?");
    m.Bind(1, last);
    if (!m.Step()) continue;
    // Applies the same tests as CountNewMessages, narrowed to one sender, so the numbers of the
    // chats add up to that total.
    auto unread = ctx.db.Prepare(
        "SELECT count(*) FROM messages WHERE receiver_user_id = ? AND sender_id = ? AND is_new = 1 AND "
        "deleted_by_receiver = 0");
    unread.Bind(1, me).Bind(2, partner);
    const int64_t count = unread.Step() ? unread.Int(0) : 0;
    auto person = FindPerson(ctx, partner);
    list.push_back(
        Json{{"user_id", std::to_string(partner)},
             {"user_fio", PercentEncode(person ? person->name : fmt::format("Пользователь {}", partner))},
             {"user_photo", person ? person->photo : ""},
             {"last_message", PercentEncode(m.Text(0))},
             {"sent_time", std::to_string(m.Int(1))},
             {"is_admin", partner == 0 ? "1" : "0"},
             {"unread_messages", std::to_string(count)}});
  }
  return OpResult::Ok(Json{{"chats", std::move(list)}});
}

struct ChatMessage {
  int64_t id, sender, at;
  std::string text, data;
};

// Does the shared work of both chat versions: returns an error to pass on, or nullopt once
// partner, page and total are filled. It also writes, because it clears unread marks, so a call
// made just to look changes the counters.
std::optional<OpResult> ReadChat(OpContext& ctx, int64_t& partner, std::vector<ChatMessage>& page,
                                 int64_t& total) {
  auto p = ReadPartner(ctx);
  if (!p) return OpResult::Bad("user_id: missing or not an id");
  partner = *p;
  if (partner != 0 && !FindPerson(ctx, partner))
    return OpResult::Fail(err::kNotFound, "user_id: no such user");
  auto start = ReadCount(ctx, "start", 0);
  auto count = ReadCount(ctx, "count", 50);
  if (!start || !count || *count > kMaxPage) return OpResult::Bad("start or count: not a count in range");
  const int64_t me = *ctx.userId;
  const std::string where = Replace(std::string(" FROM messages WHERE ") + kVisible +
                                        " AND ((sender_id = :me AND receiver_user_id = :partner) OR "
                                        "(sender_id = :partner AND receiver_user_id = :me))",
                                    ":me", me);
  const std::string where2 = Replace(where, ":partner", partner);
  // Counts the whole visible conversation and not the page, so the client can tell how much lies
  // beyond it.
  auto c = ctx.db.Prepare("SELECT count(*)" + where2);
  total = c.Step() ? c.Int(0) : 0;
  // The id breaks ties between messages of the same second. Without it equal times could change
  // places between requests, and paging could repeat or skip a row.
  auto st = ctx.db.Prepare("SELECT id, sender_id, message, created_at, data" + where2 +
                           " ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?");
  st.Bind(1, *count).Bind(2, *start);
  while (st.Step()) page.push_back({st.Int(0), st.Int(1), st.Int(3), st.Text(2), st.Text(4)});
  // Opening the chat reads what the partner wrote.
  auto read = ctx.db.Prepare("UPDATE messages SET is_new = 0 WHERE receiver_user_id = ? AND sender_id = ?");
  // The mark covers everything the partner wrote, not only this page: asking for the newest 50 of
  // 80 clears all 80.
  read.Bind(1, me).Bind(2, partner);
  read.Run();
  return std::nullopt;
}

Json MessageJson(const ChatMessage& m) {
  return Json{{"message_id", std::to_string(m.id)},
              {"sender_id", std::to_string(m.sender)},
              {"message", PercentEncode(m.text)},
              {"sent_time", std::to_string(m.at)},
              {"data", m.data}};
}

// Day groups (UTC days), newest first, each newest first.
OpResult GetChatMessages2(OpContext& ctx) {
  int64_t partner = 0, total = 0;
  std::vector<ChatMessage> page;
  if (auto bad = ReadChat(ctx, partner, page, total)) return *bad;
  Json dates = Json::array();
  // Day starts are multiples of 86400, so -1 matches none of them and the first message opens a
  // group. That makes dates.back() below valid.
  int64_t day = -1;
  for (const auto& m : page) {
    // Rounds down to midnight: 100000 % 86400 is 13600, which gives 86400. The added kDay keeps
    // the remainder non-negative for times before 1970, so -1 falls to -86400 rather than to 0.
    const int64_t d = m.at - ((m.at % kDay) + kDay) % kDay;
    // Comparing with the previous day is enough because the page is sorted by time. A day cut by a
    // page border appears again as the first group of the next page.
    if (d != day) {
      dates.push_back(Json{{"date", d}, {"messages", Json::array()}});
      day = d;
    }
    dates.back()["messages"].push_back(MessageJson(m));
  }
  auto person = FindPerson(ctx, partner);
  return OpResult::Ok(Json{{"user_fio", PercentEncode(person ? person->name : "")},
                           {"count", std::to_string(total)},
                           {"dates", std::move(dates)}});
}

// The first version: one flat list, newest first.
OpResult GetChatMessages(OpContext& ctx) {
  int64_t partner = 0, total = 0;
  std::vector<ChatMessage> page;
  if (auto bad = ReadChat(ctx, partner, page, total)) return *bad;
  Json list = Json::array();
  for (const auto& m : page) list.push_back(MessageJson(m));
  auto person = FindPerson(ctx, partner);
  return OpResult::Ok(Json{{"user_fio", PercentEncode(person ? person->name : "")},
                           {"count", std::to_string(total)},
                           {"messages", std::move(list)}});
}

// Hides the conversation for this user alone; the rows stay and the partner still sees them.
// Messages stored later start unmarked, so the chat comes back with just those. A partner without
// messages matches no rows and still gets Ok.
OpResult DeleteChat(OpContext& ctx) {
  auto partner = ReadPartner(ctx);
  if (!partner) return OpResult::Bad("user_id: missing or not an id");
  const int64_t me = *ctx.userId;
  // Each UPDATE marks one direction, and the transaction keeps a failure from leaving half the
  // conversation visible.
  Transaction tx(ctx.db);
  auto a = ctx.db.Prepare(
      "UPDATE messages SET deleted_by_sender = 1 WHERE sender_id = ? AND receiver_user_id = ?");
  a.Bind(1, me).Bind(2, *partner);
  a.Run();
  auto b = ctx.db.Prepare(
      "UPDATE messages SET deleted_by_receiver = 1 WHERE receiver_user_id = ? AND sender_id = ?");
  b.Bind(1, me).Bind(2, *partner);
  b.Run();
  tx.Commit();
  return OpResult::Ok();
}

std::optional<OpResult> ReadMessageId(const OpContext& ctx, int64_t& id) {
  if (!ctx.Has("message_id")) return OpResult::Bad("message_id: missing");
  auto v = PositiveId(ctx.Value("message_id"));
  if (!v) return OpResult::Bad("message_id: not an id");
  id = *v;
  return std::nullopt;
}

OpResult DeleteMessage(OpContext& ctx) {
  int64_t id = 0;
  if (auto bad = ReadMessageId(ctx, id)) return *bad;
  // One statement serves sender and receiver: each CASE sets the mark of the side the user is on
  // and keeps the other as it was. A message to oneself gets both marks.
  auto st = ctx.db.Prepare(
      "UPDATE messages SET deleted_by_sender = CASE WHEN sender_id = ? THEN 1 ELSE deleted_by_sender END, "
      "deleted_by_receiver = CASE WHEN receiver_user_id = ? THEN 1 ELSE deleted_by_receiver END "
      "WHERE id = ? AND (sender_id = ? OR receiver_user_id = ?)");
  st.Bind(1, *ctx.userId).Bind(2, *ctx.userId).Bind(3, id).Bind(4, *ctx.userId).Bind(5, *ctx.userId);
  st.Run();
  // SQLite counts a matched row as changed even when its values stay the same, so deleting twice
  // succeeds. Zero means a missing message or one between other people, and the reply does not
  // tell which.
  if (ctx.db.Changes() == 0) return OpResult::Fail(err::kNotFound, "message_id: not the user's");
  return OpResult::Ok(Json{{"message_id", std::to_string(id)}});
}

OpResult ReadMessage(OpContext& ctx) {
  int64_t id = 0;
  if (auto bad = ReadMessageId(ctx, id)) return *bad;
  auto st = ctx.db.Prepare("UPDATE messages SET is_new = 0 WHERE id = ? AND receiver_user_id = ?");
  st.Bind(1, id).Bind(2, *ctx.userId);
  st.Run();
  if (ctx.db.Changes() == 0) return OpResult::Fail(err::kNotFound, "message_id: not addressed to the user");
  return OpResult::Ok(Json{{"message_id", std::to_string(id)}});
}

// Leaves is_new alone, so listing messages does not mark them read. Text goes out as stored here,
// whereas the chat replies percent-encode it.
OpResult GetMessages(OpContext& ctx) {
  auto st = ctx.db.Prepare(
      "SELECT id, sender_id, message, created_at, is_new, data FROM messages WHERE receiver_user_id = ? AND "
      "deleted_by_receiver = 0 ORDER BY created_at DESC, id DESC LIMIT 1000");
  st.Bind(1, *ctx.userId);
  struct Row {
    int64_t id, sender, at, isNew;
    std::string text, data;
  };
  std::vector<Row> rows;
  while (st.Step()) rows.push_back({st.Int(0), st.Int(1), st.Int(3), st.Int(4), st.Text(2), st.Text(5)});
  Json list = Json::array();
  for (const auto& r : rows) {
    auto person = FindPerson(ctx, r.sender);
    Json m{{"id", std::to_string(r.id)},
           {"sender_id", std::to_string(r.sender)},
           {"sender_fio", person ? person->name : fmt::format("Пользователь {}", r.sender)},
           {"message", r.text},
           {"sent_time", std::to_string(r.at)},
           {"is_new", r.isNew ? "1" : "0"}};
    if (!r.data.empty()) m["data"] = r.data;
    list.push_back(std::move(m));
  }
  return OpResult::Ok(Json{{"messages", std::move(list)}});
}

OpResult GetNews(OpContext& ctx) {
  Json list = Json::array();
  auto st = ctx.db.Prepare("SELECT id, date, title, text FROM news ORDER BY date DESC");
  while (st.Step())
    list.push_back(Json{{"id", std::to_string(st.Int(0))},
                        {"date", st.Int(1)},
                        {"title", PercentEncode(st.Text(2))},
                        {"text", PercentEncode(st.Text(3))}});
  // Visitors have no read marks. For a signed-in user the whole list counts as read once fetched;
  // OR IGNORE skips pairs marked earlier, which would otherwise break the primary key.
  if (ctx.userId) {
    auto read = ctx.db.Prepare("INSERT OR IGNORE INTO news_reads(user_id, news_id) SELECT ?, id FROM news");
    read.Bind(1, *ctx.userId);
    read.Run();
  }
  return OpResult::Ok(Json{{"news", std::move(list)}});
}

std::optional<int64_t> DemoId(Database& db, const char* phone) {
  auto u = FindUserByPhone(db, phone);
  return u ? std::optional<int64_t>(u->id) : std::nullopt;
}

// Times are counted back from seed.now, so the content looks recent whenever it is seeded. News
// has fixed ids and OR IGNORE, but messages are plain inserts, so a second run on the same
// database would add them again.
void SeedMessaging(Database& db, const SeedContext& seed) {
  struct News {
    int64_t ago;
    const char* title;
    const char* text;
  };
  static constexpr News kNews[] = {
      {3 * kDay, "Новые розыгрыши каждую неделю",
       "Каждую неделю мы добавляем новые розыгрыши от партнёров. Следите за главной страницей, чтобы не "
       "пропустить "
       "интересные призы, и включите уведомления, чтобы первыми узнавать о старте."},
      {kDay, "Колесо фортуны", "Крутите колесо фортуны и получайте монеты за участие в розыгрышах."},
      {3600, "Прямые эфиры",
       "Итоги крупных розыгрышей мы подводим в прямом эфире. Присоединяйтесь и задавайте вопросы в чате "
       "трансляции."},
  };
  int64_t id = 1;
  for (const auto& n : kNews) {
    auto st = db.Prepare("INSERT OR IGNORE INTO news(id, date, title, text) VALUES(?, ?, ?, ?)");
    st.Bind(1, id++).Bind(2, seed.now - n.ago).Bind(3, n.title).Bind(4, n.text);
    st.Run();
  }
  auto a = DemoId(db, "79990000001"), b = DemoId(db, "79990000002");
  // Without the first account there is nobody to write to, though the news is already stored. A
  // missing second account only drops the dialogue between the two.
  if (!a) return;
  auto insert = [&db](int64_t from, int64_t to, const char* text, int64_t at, bool isNew, const char* data) {
    auto st = db.Prepare(
        "INSERT INTO messages(sender_id, receiver_user_id, theme_id, message, created_at, is_new, data) "
        "VALUES(?, ?, 0, ?, ?, ?, ?)");
    st.Bind(1, from).Bind(2, to).Bind(3, text).Bind(4, at).Bind(5, isNew ? 1 : 0).Bind(6, data);
    st.Run();
  };
  insert(0, *a, "Добро пожаловать в Lumora! Здесь будут сообщения от администрации.", seed.now - 2 * kDay,
         false, "");
  insert(0, *a, "На ваш комментарий ответили. Нажмите, чтобы перейти к обсуждению.", seed.now - kDay, true,
         R"({"id":"1","comment_id":"4"})");
  if (b) {
    insert(*b, *a, "Привет! Поздравляю с победой!", seed.now - kDay - 3600, false, "");
    insert(*a, *b, "Спасибо! Удачи в следующих розыгрышах.", seed.now - kDay, false, "");
    insert(*b, *a, "Расскажешь, как быстро пришёл приз?", seed.now - 1800, true, "");
  }
}

}  // namespace

int64_t CountNewMessages(Database& db, int64_t userId) {
  auto st = db.Prepare(
      "SELECT count(*) FROM messages WHERE receiver_user_id = ? AND is_new = 1 AND deleted_by_receiver = 0");
  st.Bind(1, userId);
  return st.Step() ? st.Int(0) : 0;
}

// News is new until a read mark exists, so a fresh account starts with all of it. NOT IN depends
// on news_id being NOT NULL: a single NULL in the list would make the count 0.
int64_t CountNewNews(Database& db, int64_t userId) {
  auto st = db.Prepare(
      "SELECT count(*) FROM news WHERE id NOT IN (SELECT news_id FROM news_reads WHERE user_id = ?)");
  st.Bind(1, userId);
  return st.Step() ? st.Int(0) : 0;
}

void RegisterMessagingArea(Registry& registry) {
  // The defaults speak for rows stored without naming these columns: such a message is unread,
  // visible to both sides and has empty data.
  registry.AddColumn("messages", "is_new", "INTEGER NOT NULL DEFAULT 1");
  registry.AddColumn("messages", "deleted_by_sender", "INTEGER NOT NULL DEFAULT 0");
  registry.AddColumn("messages", "deleted_by_receiver", "INTEGER NOT NULL DEFAULT 0");
  registry.AddColumn("messages", "data", "TEXT NOT NULL DEFAULT ''");
  registry.AddSchema(kNewsSchema);
  registry.AddUserTable("messages", "receiver_user_id");
  registry.AddUserTable("news_reads", "user_id");
  registry.AddSeed("demo_messaging", SeedMessaging);
  registry.AddOp(OpCode::get_chats, Access::SignedIn, GetChats);
  registry.AddOp(OpCode::get_chat_messages, Access::SignedIn, GetChatMessages);
  registry.AddOp(OpCode::get_chat_messages2, Access::SignedIn, GetChatMessages2);
  registry.AddOp(OpCode::delete_chat, Access::SignedIn, DeleteChat);
  registry.AddOp(OpCode::delete_message, Access::SignedIn, DeleteMessage);
  registry.AddOp(OpCode::read_message, Access::SignedIn, ReadMessage);
  registry.AddOp(OpCode::get_messages, Access::SignedIn, GetMessages);
  registry.AddOp(OpCode::get_news, Access::Anyone, GetNews);
}

}  // namespace lumora::devserver
