// Live streams and stories as the dev server serves them.
#include <set>

#include "tests/devserver/devserver_suite.h"

namespace {

using namespace devserver_test;

class StreamsTest : public DevServerSuite {};

TEST_F(StreamsTest, TheListHoldsEveryKindOfStreamAsText) {
  HttpSession s;
  Json r = Get(s, OpCode::get_live_streams);
  ASSERT_EQ(Code(r), 0) << r.dump();
  // A set, because several streams may share a state. The comparison after the loop asks for
  // exactly these three, so a state that is absent and an unknown fourth one both fail.
  std::set<std::string> states;
  for (const auto& e : r["response"]["streams"]) {
    for (const char* key : {"id", "state", "start_time", "image"})
      ASSERT_TRUE(e[key].is_string()) << e.dump();
    states.insert(e["state"].get<std::string>());
  }
  EXPECT_EQ(states, (std::set<std::string>{"0", "1", "2"}));
}

TEST_F(StreamsTest, ALiveStreamGivesItsSocketAFreshTokenAndItsVideo) {
  HttpSession s;
  // A fatal failure inside SignIn only leaves SignIn itself. The wrapper also ends this test,
  // which would otherwise go on without a session.
  ASSERT_NO_FATAL_FAILURE(SignIn(s, Who::Demo));
  // The same stream is asked for twice so that the two tokens can be compared; a token fixed per
  // stream or per user would fail.
  Json a = Get(s, OpCode::get_live_stream, {{"id", "1"}});
  Json b = Get(s, OpCode::get_live_stream, {{"id", "1"}});
  ASSERT_EQ(Code(a), 0) << a.dump();
  // Refers into the first reply, which has to stay alive for the rest of the test.
  const Json& d = a["response"];
  EXPECT_EQ(d["wss_comments"].get<std::string>().rfind("ws://127.0.0.1:", 0), 0u);
  EXPECT_EQ(d["stream_id"], "1");
  EXPECT_EQ(d["user_id"], "1");
  EXPECT_EQ(d["streamer_name"], "Анна Ведущая");
  EXPECT_NE(d["video_stream"].get<std::string>().find("/media/demo.mp4"), std::string::npos);
  EXPECT_GE(d["token"].get<std::string>().size(), 32u);
  EXPECT_NE(d["token"], b["response"]["token"]);
  // The request list keeps no token.
  EXPECT_EQ(server_->Admin("requests").find(d["token"].get<std::string>()), std::string::npos);
  // A stream without a streamer leaves both keys out.
  Json other = Get(s, OpCode::get_live_stream, {{"id", "2"}})["response"];
  EXPECT_FALSE(other.contains("streamer_name"));
  EXPECT_FALSE(other.contains("streamer_image"));
}

TEST_F(StreamsTest, StreamRequestsRefuseWhatTheyCannotServe) {
  struct Case {
    OpCode op;
    Who who;
    DataList data;
    int code;
  };
  // Code 7 means no session, 4 an id that is not well formed, and 11 a proper id that this request
  // has nothing for. "1 OR 1=1" gets 4, so the leading 1 is not read on its own. Streams 1 and 4
  // are each served by one request and refused with 11 by the other. A live stream needs at least
  // a guest, while the archive is open without a session.
  const Case cases[] = {
      {OpCode::get_live_stream, Who::Nobody, {{"id", "1"}}, 7},
      {OpCode::get_live_stream, Who::Guest, {{"id", "1"}}, 0},
      {OpCode::get_live_stream, Who::Demo, {}, 4},
      {OpCode::get_live_stream, Who::Demo, {{"id", "abc"}}, 4},
      {OpCode::get_live_stream, Who::Demo, {{"id", "1 OR 1=1"}}, 4},
      {OpCode::get_live_stream, Who::Demo, {{"id", "3"}}, 11},    // upcoming
      {OpCode::get_live_stream, Who::Demo, {{"id", "4"}}, 11},    // archived
      {OpCode::get_live_stream, Who::Demo, {{"id", "999"}}, 11},  // none
      {OpCode::get_archive_stream, Who::Nobody, {{"id", "4"}}, 0},
      {OpCode::get_archive_stream, Who::Nobody, {{"id", "1"}}, 11},
      {OpCode::get_archive_stream, Who::Nobody, {{"id", "-4"}}, 4},
  };
  for (const auto& c : cases) {
    // A new session for each case, so that a sign-in from an earlier row cannot turn an expected 7
    // into a 0.
    HttpSession s;
    ASSERT_NO_FATAL_FAILURE(SignIn(s, c.who));
    Json r = Get(s, c.op, c.data);
    EXPECT_EQ(Code(r), c.code) << lumora::OpCodeIndex(c.op) << " " << WhoName(c.who) << " " << r.dump();
    // The test on the code keeps the refused archive cases out, as a refusal has no video to look
    // at.
    if (c.op == OpCode::get_archive_stream && c.code == 0) {
      EXPECT_NE(r["response"]["video_file"].get<std::string>().find("/media/"), std::string::npos);
    }
  }
}

TEST_F(StreamsTest, AStoryGroupListsItsStoriesWithTheirQuizzes) {
  HttpSession s;
  Json r = Get(s, OpCode::get_stories_from_group, {{"group_id", "1"}});
  ASSERT_EQ(Code(r), 0) << r.dump();
  const Json& list = r["response"]["stories"];
  // Fatal on purpose: the checks below index into the list, and reading a constant array past its
  // end is undefined.
  ASSERT_EQ(list.size(), 3u);
  for (const auto& st : list)
    for (const char* key : {"id", "duration", "media_url", "button_link", "button_page", "button_page_param"})
      ASSERT_TRUE(st[key].is_string()) << key << " of " << st.dump();
  // The first story's quiz offers two answers and also takes free text; the second story has no
  // quiz, so its question key is left out altogether.
  EXPECT_EQ(list[0]["allow_custom_answer"], "1");
  EXPECT_EQ(list[0]["answers"].size(), 2u);
  EXPECT_FALSE(list[1].contains("question"));
  EXPECT_EQ(Code(Get(s, OpCode::get_stories_from_group, {{"group_id", "99"}})), 11);
  EXPECT_EQ(Code(Get(s, OpCode::get_stories_from_group, {{"group_id", "x"}})), 4);
}

TEST_F(StreamsTest, QuizAnswersAreCheckedAgainstTheStory) {
  struct Case {
    const char* name;
    Who who;
    DataList data;
    int code;
  };
  // An answer_id of "0" stands for free text. Answer 2 belongs to story 1 and answer 3 does not,
  // so the latter gets 4 although its text is fine. Story 4 has a quiz but takes no free text,
  // which is also 4, while story 2 has no quiz at all and gives 11. A free text of 501 letters is
  // over the limit.
  const Case cases[] = {
      {"an answer of the story",
       Who::Demo,
       {{"story_id", "1"}, {"answer_id", "2"}, {"answer_text", "Пётр"}},
       0},
      {"free text where allowed",
       Who::Demo,
       {{"story_id", "1"}, {"answer_id", "0"}, {"answer_text", "Мой \"ответ\""}},
       0},
      {"not signed in", Who::Nobody, {{"story_id", "1"}, {"answer_id", "2"}, {"answer_text", "Пётр"}}, 7},
      {"another story's answer",
       Who::Demo,
       {{"story_id", "1"}, {"answer_id", "3"}, {"answer_text", "Да"}},
       4},
      {"free text not allowed", Who::Demo, {{"story_id", "4"}, {"answer_id", "0"}, {"answer_text", "x"}}, 4},
      {"blank free text", Who::Demo, {{"story_id", "1"}, {"answer_id", "0"}, {"answer_text", "  "}}, 4},
      {"control characters", Who::Demo, {{"story_id", "1"}, {"answer_id", "0"}, {"answer_text", "a\x01"}}, 4},
      {"too long",
       Who::Demo,
       {{"story_id", "1"}, {"answer_id", "0"}, {"answer_text", std::string(501, 'a')}},
       4},
      {"no quiz", Who::Demo, {{"story_id", "2"}, {"answer_id", "0"}, {"answer_text", "x"}}, 11},
      {"bad story id", Who::Demo, {{"story_id", "x"}, {"answer_id", "1"}, {"answer_text", ""}}, 4},
  };
  for (const auto& c : cases) {
    HttpSession s;
    ASSERT_NO_FATAL_FAILURE(SignIn(s, c.who));
    Json r = Post(s, OpCode::stories_quiz_answer, c.data);
    // Not fatal, so one wrong answer does not hide the remaining rows; the name tells which row
    // failed, as many share the code 4.
    EXPECT_EQ(Code(r), c.code) << c.name << ": " << r.dump();
  }
}

}  // namespace
