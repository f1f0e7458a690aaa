// Comments, bans and messages on the dev server: what is stored comes back, in thread order,
// with texts percent-encoded; bad input gets error 4 and others' comments stay untouched.
#include <set>

#include "devserver/codec.h"
#include "devserver_suite.h"

namespace devserver_test {
namespace {

// Tests of this suite share one server and leave comments behind, so they look up their own
// entries by id instead of relying on counts or positions.
class CommentsOps : public DevServerSuite {
 protected:
  // Asks for up to 1000 comments in one page, so that callers need not follow paging; a comment
  // beyond that would look missing.
  static Json PlayComments(HttpSession& s, const std::string& play) {
    return Get(s, OpCode::get_play_comments, {{"play_id", play}, {"offset", "0"}, {"limit", "1000"}});
  }
  // The result points into list, so list must outlive it. Callers that read the entry keep the
  // list in a variable and rule out nullptr first.
  static const Json* ById(const Json& list, const std::string& id) {
    for (const auto& c : list)
      if (c.value("id", "") == id) return &c;
    return nullptr;
  }
  static std::string NewId(const Json& r) { return r["response"].value("comment_id", ""); }
};

TEST_F(CommentsOps, DemoPlayCommentsComeRootsNewestFirstEachWithItsAnswersAfterIt) {
  HttpSession s;
  Json r = PlayComments(s, "1");
  ASSERT_EQ(Code(r), 0) << r.dump();
  const Json& list = r["response"]["comments"];
  ASSERT_GE(list.size(), 12u);
  // Starts at the maximum so that the first root passes. After that root ids must fall strictly: 9
  // then 5 passes, 5 then 9 or a repeated 5 fails.
  int64_t lastRoot = INT64_MAX;
  // Holds the ids walked so far, answers included, so an answer passes only if its parent came
  // earlier in the list.
  std::set<std::string> seen;
  for (const auto& c : list) {
    for (const char* key : {"id", "parent_id", "user_id", "is_admin", "user_fio", "photo", "comment", "date"})
      EXPECT_TRUE(c.contains(key)) << key;
    const std::string parent = c.value("parent_id", "");
    // A parent_id of "0" marks a root; other values name the comment being answered.
    if (parent == "0") {
      int64_t id = std::stoll(c.value("id", "0"));
      EXPECT_LT(id, lastRoot);
      lastRoot = id;
    } else {
      EXPECT_TRUE(seen.count(parent)) << "answer " << c.value("id", "") << " before its parent";
    }
    seen.insert(c.value("id", ""));
    EXPECT_NE(c.value("photo", "").find("/media/avatar"), std::string::npos);
  }
  // Russian text travels percent-encoded.
  EXPECT_EQ(list[0].value("comment", "").find(' '), std::string::npos);
  // Rules out an empty text, which would also pass the check for spaces.
  EXPECT_FALSE(lumora::devserver::PercentDecode(list[0].value("comment", "")).empty());
}

TEST_F(CommentsOps, LongAndEmojiTextsRoundTripExactly) {
  HttpSession s;
  SignIn(s, Who::Member);
  // size() counts bytes, not characters. One round adds 51 bytes, so the loop stops after 197
  // rounds at 10047 bytes. The text ends in a space, which must survive too.
  std::string longText;
  while (longText.size() < 10000) longText += "Длинный комментарий 🙂 & = + % ";
  // The second text adds a skin tone modifier, joined emoji and a line break, which have to come
  // back byte for byte.
  for (const std::string& text :
       {longText, std::string("👍🏽 эмодзи 👨‍👩‍👧 и\nперенос строки")}) {
    Json add = Post(s, OpCode::add_comment,
                    {{"play_id", "3"}, {"comment_id", "0"}, {"comment", text}, {"last_added_id", "0"}});
    ASSERT_EQ(Code(add), 0) << add.dump().substr(0, 300);
    Json list = PlayComments(s, "3")["response"]["comments"];
    const Json* c = ById(list, NewId(add));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(lumora::devserver::PercentDecode(c->value("comment", "")), text);
  }
}

TEST_F(CommentsOps, AnswerEditAndDeleteOfOwnPlayComment) {
  HttpSession s;
  SignIn(s, Who::Member);
  std::string root =
      NewId(Post(s, OpCode::add_comment,
                 {{"play_id", "4"}, {"comment_id", "0"}, {"comment", "Корень"}, {"last_added_id", "0"}}));
  // Here comment_id names the parent: the root's id makes an answer, while "0" made a root above.
  // An empty last_added_id is accepted as well as "0".
  std::string answer =
      NewId(Post(s, OpCode::add_comment,
                 {{"play_id", "4"}, {"comment_id", root}, {"comment", "Ответ"}, {"last_added_id", ""}}));
  ASSERT_FALSE(answer.empty());
  Json list = PlayComments(s, "4")["response"]["comments"];
  ASSERT_NE(ById(list, answer), nullptr);
  EXPECT_EQ(ById(list, answer)->value("parent_id", ""), root);

  EXPECT_EQ(Code(Post(s, OpCode::edit_comment,
                      {{"comment_id", answer}, {"comment", "Исправлено"}, {"play_id", "4"}})),
            0);
  // The list is a copy of an earlier reply, so it has to be fetched again after each change.
  list = PlayComments(s, "4")["response"]["comments"];
  EXPECT_EQ(lumora::devserver::PercentDecode(ById(list, answer)->value("comment", "")), "Исправлено");

  // The root goes with its answers.
  EXPECT_EQ(Code(Post(s, OpCode::delete_comment, {{"play_id", "4"}, {"comment_id", root}})), 0);
  list = PlayComments(s, "4")["response"]["comments"];
  EXPECT_EQ(ById(list, root), nullptr);
  EXPECT_EQ(ById(list, answer), nullptr);
}

TEST_F(CommentsOps, OthersCommentsCannotBeEditedOrDeleted) {
  // Both sessions are signed in, so the refusals below come from authorship and not from a missing
  // sign-in, which would give 7.
  HttpSession author, other;
  SignIn(author, Who::Member);
  SignIn(other, Who::Member);
  std::string id =
      NewId(Post(author, OpCode::add_comment,
                 {{"play_id", "2"}, {"comment_id", "0"}, {"comment", "Моё"}, {"last_added_id", "0"}}));
  EXPECT_EQ(
      Code(Post(other, OpCode::edit_comment, {{"comment_id", id}, {"comment", "Чужое"}, {"play_id", "2"}})),
      11);
  EXPECT_EQ(Code(Post(other, OpCode::delete_comment, {{"play_id", "2"}, {"comment_id", id}})), 11);
  // The right comment on the wrong play is not found either.
  EXPECT_EQ(Code(Post(author, OpCode::delete_comment, {{"play_id", "3"}, {"comment_id", id}})), 11);
  // Checked last, to show that none of the refused calls removed the comment.
  EXPECT_NE(ById(PlayComments(author, "2")["response"]["comments"], id), nullptr);
}

// In the table, code 4 stands for input that is malformed or incomplete, and 11 for well-formed
// input that names something not found.
struct BadCase {
  const char* name;
  OpCode op;
  DataList data;
  int code;
};

// CommentsOps already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base. As a suite of its own, it
// also gets its own server process.
class CommentsBadInput : public CommentsOps, public ::testing::WithParamInterface<BadCase> {};

TEST_P(CommentsBadInput, IsRefused) {
  HttpSession s;
  // Without this the writes would be refused with 7 before the bad field could matter.
  SignIn(s, Who::Member);
  Json r = Post(s, GetParam().op, GetParam().data);
  EXPECT_EQ(Code(r), GetParam().code) << r.dump();
}

// TooLong sends 20001 one-byte letters, while the round trip test gets 10047 bytes accepted.
// EmptyMessage writes to receiver "0", which the complaint test shows to be valid, so only the
// empty text can explain its code. Case names follow gtest's rules for test names.
INSTANTIATE_TEST_SUITE_P(
    Comments, CommentsBadInput,
    ::testing::Values(
        BadCase{
            "EmptyText", OpCode::add_comment, {{"play_id", "1"}, {"comment_id", "0"}, {"comment", ""}}, 4},
        BadCase{"BlankText",
                OpCode::add_comment,
                {{"play_id", "1"}, {"comment_id", "0"}, {"comment", "  \n "}},
                4},
        BadCase{"ControlCharacter",
                OpCode::add_comment,
                {{"play_id", "1"}, {"comment_id", "0"}, {"comment", "a\x01"}},
                4},
        BadCase{"TooLong",
                OpCode::add_comment,
                {{"play_id", "1"}, {"comment_id", "0"}, {"comment", std::string(20001, 'a')}},
                4},
        BadCase{"PlayIdNotANumber", OpCode::add_comment, {{"play_id", "1 OR 1=1"}, {"comment", "x"}}, 4},
        BadCase{"NoSuchPlay",
                OpCode::add_comment,
                {{"play_id", "999999"}, {"comment_id", "0"}, {"comment", "x"}},
                11},
        BadCase{"ParentOnAnotherPlay",
                OpCode::add_comment,
                {{"play_id", "2"}, {"comment_id", "1"}, {"comment", "x"}},
                11},
        BadCase{"UnknownObject", OpCode::comment_add, {{"object", "play"}, {"id", "1"}, {"comment", "x"}}, 4},
        BadCase{"NoSuchProfile",
                OpCode::comment_add,
                {{"object", "user"}, {"id", "999999"}, {"comment", "x"}},
                11},
        BadCase{"BanWithoutFlag", OpCode::ban_user, {{"user_id", "1"}}, 4},
        BadCase{"BanFlagNotBinary", OpCode::ban_user, {{"user_id", "1"}, {"ban", "yes"}}, 4},
        BadCase{"MessageToNobody",
                OpCode::send_message,
                {{"receiver_user_id", "999999"}, {"theme_id", "3"}, {"message", "x"}},
                11},
        BadCase{"EmptyMessage",
                OpCode::send_message,
                {{"receiver_user_id", "0"}, {"theme_id", "3"}, {"message", ""}},
                4}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(CommentsOps, WritingNeedsSignIn) {
  HttpSession s;
  // The play and the text are valid, so the missing sign-in alone explains the 7.
  EXPECT_EQ(Code(Post(s, OpCode::add_comment, {{"play_id", "1"}, {"comment_id", "0"}, {"comment", "x"}})), 7);
  EXPECT_EQ(Code(Post(s, OpCode::ban_user, {{"user_id", "1"}, {"ban", "1"}})), 7);
}

TEST_F(CommentsOps, ProfileWallCommentsAndTheOwnerMayDeleteThem) {
  HttpSession owner, visitor;  // owner: some other member
  SignIn(owner, Who::Member);
  SignIn(visitor, Who::Member);
  // Must be the user id of the account that Who::Demo signs in, or the last delete below would be
  // refused.
  const std::string wall = "1";  // the first demo account's profile
  // The comment_* operations name their target by object and id instead of play_id; editing and
  // deleting then need only the comment's own id.
  Json add = Post(visitor, OpCode::comment_add,
                  {{"object", "user"}, {"id", wall}, {"comment_id", "0"}, {"comment", "Привет!"}});
  ASSERT_EQ(Code(add), 0) << add.dump();
  std::string id = NewId(add);
  Json list = Get(visitor, OpCode::get_comments, {{"object", "user"}, {"id", wall}});
  ASSERT_NE(ById(list["response"]["comments"], id), nullptr);
  EXPECT_EQ(Code(Post(visitor, OpCode::comment_edit, {{"id", id}, {"comment", "Привет ещё раз"}})), 0);
  // Has to run before the demo account's delete: once the comment is gone, 11 would say nothing
  // about rights.
  EXPECT_EQ(Code(Post(owner, OpCode::comment_delete, {{"id", id}})), 11);  // neither author nor wall owner
  HttpSession demo;
  SignIn(demo, Who::Demo);
  EXPECT_EQ(Code(Post(demo, OpCode::comment_delete, {{"id", id}})), 0);  // the wall's owner
  list = Get(visitor, OpCode::get_comments, {{"object", "user"}, {"id", wall}});
  EXPECT_EQ(ById(list["response"]["comments"], id), nullptr);
}

TEST_F(CommentsOps, BannedAuthorsAreMarkedForTheViewerOnly) {
  HttpSession viewer, author, bystander;
  SignIn(viewer, Who::Member);
  SignIn(author, Who::Member);
  SignIn(bystander, Who::Member);
  std::string id =
      NewId(Post(author, OpCode::add_comment,
                 {{"play_id", "5"}, {"comment_id", "0"}, {"comment", "Спам"}, {"last_added_id", "0"}}));
  // Fetches the list anew on each call, because the flag depends on who asks and on the bans at
  // that moment. It yields null when the field is absent and "missing" when the comment is, so
  // neither can pass for true or false.
  auto banned = [&](HttpSession& who) {
    Json list = PlayComments(who, "5")["response"]["comments"];
    const Json* c = ById(list, id);
    return c ? c->value("banned", Json()) : Json("missing");
  };
  Json list = PlayComments(viewer, "5")["response"]["comments"];
  ASSERT_NE(ById(list, id), nullptr);
  // Registration hands the test no user id, so it is read from the author's comment.
  const std::string authorId = ById(list, id)->value("user_id", "");
  // The state before the ban, without which the later true would not prove that the ban caused it.
  EXPECT_EQ(banned(viewer), false);

  EXPECT_EQ(Code(Post(viewer, OpCode::ban_user, {{"user_id", authorId}, {"ban", "1"}})), 0);
  EXPECT_EQ(banned(viewer), true);
  // A ban belongs to the member who set it: the bystander, reading the same comment, still gets
  // false.
  EXPECT_EQ(banned(bystander), false);
  // The same operation lifts the ban when the flag is "0".
  EXPECT_EQ(Code(Post(viewer, OpCode::ban_user, {{"user_id", authorId}, {"ban", "0"}})), 0);
  EXPECT_EQ(banned(viewer), false);
}

TEST_F(CommentsOps, ComplaintToTheAdministrationIsStored) {
  HttpSession s;
  SignIn(s, Who::Member);
  // Receiver "0" is accepted here, although an unknown id such as 999999 is refused with 11.
  Json r = Post(s, OpCode::send_message,
                {{"receiver_user_id", "0"},
                 {"theme_id", "3"},
                 {"message", "Жалоба на сообщение play Id: 1 userId: 2 comment:x"}});
  ASSERT_EQ(Code(r), 0) << r.dump();
  // A non-empty message_id is what the test takes as the sign of storing.
  EXPECT_FALSE(r["response"].value("message_id", "").empty());
}

}  // namespace
}  // namespace devserver_test
