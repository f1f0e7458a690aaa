// Live streams and stories: the stream list, a live stream's details with its comment socket
// (ws_comments.h), archived recordings, story groups' stories and the quiz answers.
#include <string>

#include "devserver/ops.h"
#include "devserver/users.h"
#include "devserver/validate.h"
#include "devserver/ws_comments.h"

namespace lumora::devserver {
namespace {

// Lists streams, opens a live one with its comment socket, hands out recordings, and serves
// stories whose quiz replies it stores. SeedStreams fills the tables with demo rows, and the
// handlers read them. GetLiveStream and GetArchiveStream share FindStream and differ in the state
// they accept; the live one also gets a token from CommentHub for the viewer. GetStoriesFromGroup
// sends the answer ids that StoriesQuizAnswer later checks against the same story before adding a
// row to story_quiz_replies.
constexpr const char* kStreamsSchema = R"sql(
CREATE TABLE IF NOT EXISTS live_streams(
  id INTEGER PRIMARY KEY,
  state INTEGER NOT NULL,
  start_time INTEGER NOT NULL,
  image TEXT NOT NULL,
  streamer_name TEXT NOT NULL DEFAULT '',
  streamer_image TEXT NOT NULL DEFAULT '',
  video TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS stories(
  id INTEGER PRIMARY KEY,
  group_id INTEGER NOT NULL,
  duration INTEGER NOT NULL,
  media TEXT NOT NULL,
  button_link TEXT NOT NULL DEFAULT '',
  button_page TEXT NOT NULL DEFAULT '',
  button_page_param TEXT NOT NULL DEFAULT '',
  question TEXT NOT NULL DEFAULT '',
  allow_custom_answer INTEGER NOT NULL DEFAULT 0,
  sort INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS story_answers(
  id INTEGER PRIMARY KEY,
  story_id INTEGER NOT NULL,
  text TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS story_quiz_replies(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL,
  story_id INTEGER NOT NULL,
  answer_id INTEGER NOT NULL,
  answer_text TEXT NOT NULL,
  at INTEGER NOT NULL
);
)sql";

// These numbers are stored in the state column and sent to clients as text by GetLiveStreams, so
// renumbering them would change the meaning of existing rows and of replies.
enum StreamState { kUpcoming = 0, kLive = 1, kArchived = 2 };

// Characters, not bytes: 500 Cyrillic letters pass although they take 1000 bytes in UTF-8.
constexpr size_t kMaxAnswerCharacters = 500;

void SeedStreams(Database& db, const SeedContext& seed) {
  struct Stream {
    int id;
    StreamState state;
    int64_t startOffset;  // seconds from the first start
    const char* image;
    const char* streamer;
    const char* streamerImage;
  };
  // Offsets count from seed.now: stream 1 began ten minutes before seeding, stream 3 starts a day
  // after it. The state is stored rather than worked out from the time, so stream 3 stays upcoming
  // once its start has passed. An empty streamer name or picture is left out of GetLiveStream's
  // reply.
  static constexpr Stream kStreams[] = {
      {1, kLive, -600, "play5.jpg", "Анна Ведущая", "avatar2.png"},
      {2, kLive, -120, "play6.jpg", "", ""},
      {3, kUpcoming, 86400, "play7.jpg", "Пётр Розыгрышев", "avatar4.png"},
      {4, kArchived, -3 * 86400, "play8.jpg", "Анна Ведущая", "avatar2.png"},
      {5, kArchived, -7 * 86400, "play9.jpg", "", ""},
  };
  int sort = 0;
  for (const auto& s : kStreams) {
    // Replacing by id lets the seed run over existing demo rows without a key conflict: rows with
    // these ids are reset, rows with other ids stay.
    auto st = db.Prepare(
        "INSERT OR REPLACE INTO live_streams(id, state, start_time, image, streamer_name, streamer_image, "
        "video, sort) VALUES(?, ?, ?, ?, ?, ?, 'demo.mp4', ?)");
    st.Bind(1, s.id)
        .Bind(2, static_cast<int>(s.state))
        .Bind(3, seed.now + s.startOffset)
        .Bind(4, s.image)
        .Bind(5, s.streamer)
        .Bind(6, s.streamerImage)
        .Bind(7, sort++);
    st.Run();
  }

  struct Story {
    int id, group, duration;
    const char* media;
    const char* link;
    const char* page;
    const char* pageParam;
    const char* question;
    bool custom;
  };
  // Groups 1 and 2 are the home page's story groups.
  static constexpr Story kStories[] = {
      {1, 1, 5, "story1.jpg", "", "", "", "Кто победит на этой неделе?", true},
      {2, 1, 4, "story2.jpg", "", "Winners", "", "", false},
      {3, 1, 6, "story3.jpg", "https://lumora.example/winners", "", "", "", false},
      {4, 2, 5, "story4.jpg", "", "", "", "Вы уже участвовали в розыгрыше?", false},
      {5, 2, 3, "demo.mp4", "", "", "", "", false},
      {6, 2, 5, "story5.jpg", "", "ChargeOrEarn", "", "Что бы вы хотели выиграть?", true},
  };
  // Numbering starts again for each table. It runs on across groups, which does no harm because
  // only the order within a group is read.
  sort = 0;
  for (const auto& s : kStories) {
    auto st = db.Prepare(
        "INSERT OR REPLACE INTO stories(id, group_id, duration, media, button_link, button_page, "
        "button_page_param, question, allow_custom_answer, sort) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.Bind(1, s.id)
        .Bind(2, s.group)
        .Bind(3, s.duration)
        .Bind(4, s.media)
        .Bind(5, s.link)
        .Bind(6, s.page)
        .Bind(7, s.pageParam)
        .Bind(8, s.question)
        .Bind(9, s.custom ? 1 : 0)
        .Bind(10, sort++);
    st.Run();
  }
  struct Answer {
    int id, story;
    const char* text;
  };
  // The story number must be that of a story with a question, or its answers are never sent. The
  // ids are unique over all stories, not per story.
  static constexpr Answer kAnswers[] = {
      {1, 1, "Анна"}, {2, 1, "Пётр"}, {3, 4, "Да"}, {4, 4, "Нет"}, {5, 4, "Ещё нет, но собираюсь"},
  };
  sort = 0;
  for (const auto& a : kAnswers) {
    auto st = db.Prepare("INSERT OR REPLACE INTO story_answers(id, story_id, text, sort) VALUES(?, ?, ?, ?)");
    st.Bind(1, a.id).Bind(2, a.story).Bind(3, a.text).Bind(4, sort++);
    st.Run();
  }
}

// Returns streams of all three states and leaves sorting them out by state to the client. The
// video address is not included; it comes from the calls for a single stream.
OpResult GetLiveStreams(OpContext& ctx) {
  Json streams = Json::array();
  auto st = ctx.db.Prepare("SELECT id, state, start_time, image FROM live_streams ORDER BY sort, id");
  while (st.Step())
    streams.push_back(Json{{"id", std::to_string(st.Int(0))},
                           {"state", std::to_string(st.Int(1))},
                           {"start_time", std::to_string(st.Int(2))},
                           {"image", MediaUrl(ctx, st.Text(3))}});
  return OpResult::Ok(Json{{"streams", std::move(streams)}});
}

// Filled by position in FindStream, so the members must keep the order of its SELECT list.
struct StreamRow {
  int64_t id = 0, state = 0;
  std::string streamer, streamerImage, video;
};

// Does not look at the state, so each caller has to check for the one it serves.
std::optional<StreamRow> FindStream(Database& db, int64_t id) {
  auto st =
      db.Prepare("SELECT id, state, streamer_name, streamer_image, video FROM live_streams WHERE id = ?");
  st.Bind(1, id);
  if (!st.Step()) return std::nullopt;
  return StreamRow{st.Int(0), st.Int(1), st.Text(2), st.Text(3), st.Text(4)};
}

// Never returns an empty string: a guest and a user without any name both become a single space.
// The separator is added only after a first name, so a surname alone has no space in front.
std::string AuthorName(const User& u) {
  if (u.guest) return " ";
  std::string name = u.firstName;
  if (!u.surname.empty()) name += (name.empty() ? "" : " ") + u.surname;
  return name.empty() ? " " : name;
}

OpResult GetLiveStream(OpContext& ctx) {
  auto id = PositiveId(ctx.Value("id"));
  if (!id) return OpResult::Bad("id");
  auto stream = FindStream(ctx.db, *id);
  // An upcoming or archived stream answers just like an unknown id.
  if (!stream || stream->state != kLive) return OpResult::Fail(err::kNotFound, "no live stream with this id");
  // The row is needed for the author name, and a session may name a user who no longer exists.
  auto user = FindUserById(ctx.db, *ctx.userId);
  if (!user) return OpResult::Fail(err::kNotSignedIn, "session user gone");
  const std::string url = CommentHub::Instance().Url();
  // Checked before IssueToken, so no token is made for a socket the client could not reach.
  if (url.empty()) return OpResult::Fail(err::kInDevelopment, "the comment socket does not listen");
  const std::string streamId = std::to_string(stream->id), userId = std::to_string(user->id);
  // The fields go in by position: stream, user, then the name. Both ids are passed as text, the
  // same strings the reply carries.
  const std::string token = CommentHub::Instance().IssueToken({streamId, userId, AuthorName(*user)});
  Json r = {{"wss_comments", url}, {"token", token}, {"stream_id", streamId}, {"user_id", userId}};
  // An absent key, not an empty string, tells the client there is no streamer name; the picture
  // works the same way.
  if (!stream->streamer.empty()) r["streamer_name"] = stream->streamer;
  if (!stream->streamerImage.empty()) r["streamer_image"] = MediaUrl(ctx, stream->streamerImage);
  r["video_stream"] = MediaUrl(ctx, stream->video);
  return OpResult::Ok(std::move(r));
}

OpResult GetArchiveStream(OpContext& ctx) {
  auto id = PositiveId(ctx.Value("id"));
  if (!id) return OpResult::Bad("id");
  auto stream = FindStream(ctx.db, *id);
  // Recordings are given out for archived streams only, though live and upcoming rows have a video
  // value too.
  if (!stream || stream->state != kArchived) return OpResult::Fail(err::kNotFound, "no archived stream");
  return OpResult::Ok(Json{{"video_file", MediaUrl(ctx, stream->video)}});
}

OpResult GetStoriesFromGroup(OpContext& ctx) {
  auto group = PositiveId(ctx.Value("group_id"));
  if (!group) return OpResult::Bad("group_id");
  // Tells an unknown group, which fails, from a known group without stories, which gives an empty
  // list. The story_groups table is not part of kStreamsSchema, so it has to exist before this
  // handler is called.
  auto exists = ctx.db.Prepare("SELECT 1 FROM story_groups WHERE id = ?");
  exists.Bind(1, *group);
  if (!exists.Step()) return OpResult::Fail(err::kNotFound, "no such story group");
  Json stories = Json::array();
  auto st = ctx.db.Prepare(
      "SELECT id, duration, media, button_link, button_page, button_page_param, question, "
      "allow_custom_answer "
      "FROM stories WHERE group_id = ? ORDER BY sort, id");
  st.Bind(1, *group);
  while (st.Step()) {
    Json s = {{"id", std::to_string(st.Int(0))},
              {"duration", std::to_string(st.Int(1))},
              {"media_url", MediaUrl(ctx, st.Text(2))},
              {"button_link", st.Text(3)},
              {"button_page", st.Text(4)},
              {"button_page_param", st.Text(5)}};
    // The three quiz fields appear together or not at all. Story 6 gets an empty answers list with
    // allow_custom_answer "1", while story 2 gets none of them.
    if (!st.Text(6).empty()) {
      s["question"] = st.Text(6);
      Json answers = Json::array();
      // A separate statement, because st is still in the middle of its rows and must keep its
      // place for the next story.
      auto a = ctx.db.Prepare("SELECT id, text FROM story_answers WHERE story_id = ? ORDER BY sort, id");
      a.Bind(1, st.Int(0));
      while (a.Step()) answers.push_back(Json{{"id", std::to_string(a.Int(0))}, {"text", a.Text(1)}});
      s["answers"] = std::move(answers);
      s["allow_custom_answer"] = st.Int(7) ? "1" : "0";
    }
    stories.push_back(std::move(s));
  }
  return OpResult::Ok(Json{{"stories", std::move(stories)}});
}

// An answer names one of the story's answers, or is "0" with a free text when the story allows one.
OpResult StoriesQuizAnswer(OpContext& ctx) {
  auto story = PositiveId(ctx.Value("story_id"));
  if (!story) return OpResult::Bad("story_id");
  const std::string answerId = ctx.Value("answer_id");
  const std::string text = ctx.Value("answer_text");
  // Checked for listed answers as well, since the text is stored with the reply in both cases.
  if (!IsCleanText(text) || CountCharacters(text) > kMaxAnswerCharacters) return OpResult::Bad("answer_text");
  auto st = ctx.db.Prepare("SELECT question, allow_custom_answer FROM stories WHERE id = ?");
  st.Bind(1, *story);
  // An unknown story and a story without a question get the same answer.
  if (!st.Step() || st.Text(0).empty()) return OpResult::Fail(err::kNotFound, "story without a quiz");
  const bool custom = st.Int(1) != 0;
  int64_t answer = 0;
  if (answerId == "0") {
    if (!custom) return OpResult::Bad("answer_id: this quiz takes no free text");
    // Free text made only of spaces, tabs or line breaks counts as no answer. A listed answer may
    // come with empty text.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return OpResult::Bad("answer_text");
  } else {
    auto a = PositiveId(answerId);
    if (!a) return OpResult::Bad("answer_id");
    // Matching the story as well as the id matters because ids run over all stories: answer 3
    // belongs to story 4 and is refused for story 1.
    auto known = ctx.db.Prepare("SELECT 1 FROM story_answers WHERE id = ? AND story_id = ?");
    known.Bind(1, *a).Bind(2, *story);
    if (!known.Step()) return OpResult::Bad("answer_id: not an answer of this story");
    answer = *a;
  }
  auto ins = ctx.db.Prepare(
      "INSERT INTO story_quiz_replies(user_id, story_id, answer_id, answer_text, at) VALUES(?, ?, ?, ?, ?)");
  // An answer of 0 marks a free text reply. Nothing limits a user to one reply, so answering the
  // same story again adds another row.
  ins.Bind(1, *ctx.userId).Bind(2, *story).Bind(3, answer).Bind(4, text).Bind(5, ctx.now);
  ins.Run();
  return OpResult::Ok();
}

}  // namespace

void RegisterStreamsArea(Registry& registry) {
  registry.AddSchema(kStreamsSchema);
  registry.AddUserTable("story_quiz_replies", "user_id");
  registry.AddSeed("streams_v1", SeedStreams);
  registry.AddOp(OpCode::get_live_streams, Access::Anyone, GetLiveStreams);
  // This handler and StoriesQuizAnswer dereference ctx.userId untested, so they rely on SignedIn
  // access. The other three work without a user.
  registry.AddOp(OpCode::get_live_stream, Access::SignedIn, GetLiveStream);
  registry.AddOp(OpCode::get_archive_stream, Access::Anyone, GetArchiveStream);
  registry.AddOp(OpCode::get_stories_from_group, Access::Anyone, GetStoriesFromGroup);
  registry.AddOp(OpCode::stories_quiz_answer, Access::SignedIn, StoriesQuizAnswer);
}

}  // namespace lumora::devserver
