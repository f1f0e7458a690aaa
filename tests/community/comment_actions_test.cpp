// What a comment line's menu offers and sends, and what the write popup sends.
#include "comments_fixture.h"
#include "core/server.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text_target.h"

namespace lumora::test {
namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

class CommentActions : public CommentsFixture {
 protected:
  // The base fixture goes first because the popup is built into its scene. The viewer becomes user
  // 7, so an author "7" in the tests below means the viewer's own comment.
  void SetUp() override {
    CommentsFixture::SetUp();
    Server::SetUserId("7");
    popup = &comments_ui::BuildAddCommentPopup(scene->Root(), theme);
    Frame();
  }
  // Merges a reply of two comments and returns the line added last, so the comment under test must
  // stay second. Comment 1 is there as a root, which lets a test pass an answer to it, as
  // Comment(5, 1) does.
  UserCommentController& LineOf(const std::string& type, Json comment, const std::string& objectId = "1",
                                bool myGallery = false) {
    NewBuilder(type);
    Merge(Reply({Comment(1), std::move(comment)}), objectId, myGallery);
    Frame();
    return *lists->addedItems.back();
  }
  std::string Op(size_t i) const { return Wire(i); }
  // Gives the expected op code the same string form that Op() reads from the request, so the two
  // can be compared.
  static std::string Index(OpCode op) { return OpCodeIndex(op); }

  AddCommentPopupController* popup = nullptr;
};

struct MenuCase {
  // Becomes the suffix of the test's name, so it must be unique in its table and hold no spaces or
  // punctuation.
  const char* name;
  std::string type;
  std::string author;
  // With type "user" this is the profile's owner, so "7" stands for the viewer's own profile.
  std::string objectId;
  bool myGallery;
  std::vector<std::string> entries;
};

class CommentMenu : public CommentActions, public ::testing::WithParamInterface<MenuCase> {};

// The order of the rules matters where several fit. OwnComment is written by 7 on profile 7, so it
// is both an own comment and one on the own profile. It gets the edit entry and no complaint or
// block, so authorship wins.
TEST_P(CommentMenu, OffersTheEntriesOfTheFirstMatchingRule) {
  const auto& p = GetParam();
  auto& line = LineOf(p.type, Comment(2, 0, "", p.author), p.objectId, p.myGallery);
  EXPECT_EQ(line.MenuEntries(), p.entries);
}

// OtherOnPlay uses object id 7 on purpose: equal to the viewer's id, it must not grant deletion
// outside a profile. UnderOwnPhoto and UnderSomeonesPhoto differ only in myGallery, which swaps
// the delete entry for the block entry.
INSTANTIATE_TEST_SUITE_P(
    Comments, CommentMenu,
    ::testing::Values(
        MenuCase{"OwnComment", "user", "7", "7", false, {"Ответить", "Редактировать", "Удалить"}},
        MenuCase{"OnOwnProfile",
                 "user",
                 "5",
                 "7",
                 false,
                 {"Ответить", "Удалить", "Пожаловаться", "Заблокировать"}},
        MenuCase{"UnderOwnPhoto", "user_photo", "5", "3", true, {"Ответить", "Удалить", "Пожаловаться"}},
        MenuCase{"UnderSomeonesPhoto",
                 "user_photo",
                 "5",
                 "3",
                 false,
                 {"Ответить", "Пожаловаться", "Заблокировать"}},
        MenuCase{"OtherOnPlay", "play", "5", "7", false, {"Ответить", "Пожаловаться", "Заблокировать"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The viewer is user 7: only the author edits; the author or the photo's owner deletes.
struct PhotoMenuCase {
  const char* name;
  std::string author;
  bool myGallery;
  std::vector<std::string> entries;
};

class PhotoCommentMenu : public CommentActions, public ::testing::WithParamInterface<PhotoMenuCase> {};

// The line is set up by hand, without a list or scene node, so the menu has to follow from these
// three fields and the viewer's id.
TEST_P(PhotoCommentMenu, EditsOnlyOwnAndDeletesOwnOrUnderOwnPhoto) {
  UserPhotoCommentController line;
  line.userId = GetParam().author;
  line.commentType = "user_photo";
  line.isMyGallery = GetParam().myGallery;
  EXPECT_EQ(line.MenuEntries(), GetParam().entries);
}

// NoAuthor checks that an empty author id is not taken for the viewer: only the answer entry is
// left.
INSTANTIATE_TEST_SUITE_P(
    Comments, PhotoCommentMenu,
    ::testing::Values(PhotoMenuCase{"OwnCommentOnOwnPhoto",
                                    "7",
                                    true,
                                    {"Ответить", "Редактировать комментарий", "Удалить комментарий"}},
                      PhotoMenuCase{"OwnCommentOnOthersPhoto",
                                    "7",
                                    false,
                                    {"Ответить", "Редактировать комментарий", "Удалить комментарий"}},
                      PhotoMenuCase{
                          "OthersCommentOnOwnPhoto", "5", true, {"Ответить", "Удалить комментарий"}},
                      PhotoMenuCase{"OthersCommentOnOthersPhoto", "5", false, {"Ответить"}},
                      PhotoMenuCase{"NoAuthor", "", false, {"Ответить"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Comment 5 answers comment 1, so the popup must target 1. Editing the same line afterwards must
// target 5 again, which would fail if answering had overwritten the line's own id.
TEST_F(CommentActions, AnsweringAnAnswerTargetsItsParentAndTheLineKeepsItsId) {
  auto& answer = LineOf("play", Comment(5, 1, "", "7"));
  answer.OnAnswerButtonClick();
  EXPECT_TRUE(popup->IsShown());
  EXPECT_EQ(popup->commentId, "1");
  EXPECT_EQ(popup->lastAddedId, "");
  EXPECT_FALSE(popup->isEdit);
  EXPECT_EQ(answer.commentId, "5");
  answer.OnEditButtonClick();
  EXPECT_TRUE(popup->isEdit);
  EXPECT_EQ(popup->commentId, "5");
  EXPECT_EQ(popup->CommentMessage->GetText(), answer.fullComment);
}

struct DeleteCase {
  const char* name;
  std::string type;
  OpCode op;
  Keys keys;
};

class CommentDelete : public CommentActions, public ::testing::WithParamInterface<DeleteCase> {};

// Follows a delete through both of its steps: the button only opens a question, pressing its first
// button sends the request, and the success reply brings a second popup and one refresh.
TEST_P(CommentDelete, AsksThenSendsTheKeysOfItsType) {
  auto& line = LineOf(GetParam().type, Comment(8, 0, "", "7"), "3");
  line.OnDeleteButtonClick();
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Удаление комментария");
  EXPECT_EQ(shell.popups[0].infoText, "Удалить комментарий?");
  EXPECT_EQ(shell.popups[0].MainBtnTitle, "Да");
  EXPECT_EQ(shell.popups[0].SecondBtnTitle, "Отменить");
  EXPECT_TRUE(shell.popups[0].TwoButtons);
  // Nothing may go out before the question is confirmed.
  EXPECT_TRUE(http.sent.empty());
  shell.Press(0);
  size_t i = Only();
  EXPECT_EQ(Op(i), Index(GetParam().op));
  EXPECT_FALSE(IsGet(i));
  EXPECT_EQ(DataOf(i), GetParam().keys);
  Ok(i);
  ASSERT_EQ(shell.popups.size(), 2u);
  EXPECT_EQ(shell.popups[1].infoText, "Сообщение удалено!");
  // The sum proves a single refresh, and the next check proves it went to the right list: the
  // play's for "play", the other one for the rest.
  EXPECT_EQ(playRefreshes + otherRefreshes, 1);
  EXPECT_EQ(playRefreshes, GetParam().type == "play" ? 1 : 0);
}

// The object id 3 is sent only for a play. Profile and photo comments share one op code and are
// named by the comment id alone.
INSTANTIATE_TEST_SUITE_P(
    Comments, CommentDelete,
    ::testing::Values(
        DeleteCase{"Play", "play", OpCode::delete_comment, {{"play_id", "3"}, {"comment_id", "8"}}},
        DeleteCase{"Profile", "user", OpCode::comment_delete, {{"id", "8"}}},
        DeleteCase{"Photo", "user_photo", OpCode::comment_delete, {{"id", "8"}}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The comment arrives percent-encoded, and the complaint must quote it decoded, as "плохо". The
// message text is checked through TextMsg, and of the three request fields only the first two are
// compared by value.
TEST_F(CommentActions, ComplaintGoesToTheAdministration) {
  auto& line = LineOf("play", Comment(8, 0, "%D0%BF%D0%BB%D0%BE%D1%85%D0%BE", "5"), "3");
  line.OnComplaintButtonClick();
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Жалоба на комментарий");
  shell.Press(0);
  size_t i = Only();
  EXPECT_EQ(Op(i), Index(OpCode::send_message));
  auto data = DataOf(i);
  ASSERT_EQ(data.size(), 3u);
  // The extra parentheses keep the commas of the pair from being read as separate macro arguments.
  EXPECT_EQ(data[0], (std::pair<std::string, std::string>{"receiver_user_id", "0"}));
  EXPECT_EQ(data[1], (std::pair<std::string, std::string>{"theme_id", "3"}));
  EXPECT_EQ(line.TextMsg, "Жалоба на сообщение play Id: 3 userId: 5 comment:плохо");
  Ok(i);
  ASSERT_EQ(shell.popups.size(), 2u);
  EXPECT_EQ(shell.popups[1].title, "Спасибо!");
  // A complaint changes nothing in the list, so it is not reloaded.
  EXPECT_EQ(playRefreshes, 0);
}

// Both directions use the same request and differ only in "ban", 1 or 0. Blocking asks first,
// while UnblockingUserRequest() sends at once.
TEST_F(CommentActions, BlockingAndUnblockingSendBanUser) {
  auto& line = LineOf("play", Comment(8, 0, "", "5"));
  line.OnBlockingUserButtonClick();
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Блокировка пользователя");
  shell.Press(0);
  size_t i = Only();
  EXPECT_EQ(Op(i), Index(OpCode::ban_user));
  EXPECT_EQ(DataOf(i), (Keys{{"user_id", "5"}, {"ban", "1"}}));
  Ok(i);
  EXPECT_EQ(playRefreshes, 1);
  line.UnblockingUserRequest();
  i = Only();
  EXPECT_EQ(DataOf(i), (Keys{{"user_id", "5"}, {"ban", "0"}}));
}

// All 100 letters must reach the popup uncut, and it has one button because there is nothing to
// decide. Opening the profile passes the author's id, not the comment's 8.
TEST_F(CommentActions, ViewAllShowsTheWholeText) {
  std::string text(100, 'x');
  auto& line = LineOf("play", Comment(8, 0, text, "5"));
  line.ViewAll();
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Автор 5");
  EXPECT_EQ(shell.popups[0].infoText, text);
  EXPECT_FALSE(shell.popups[0].TwoButtons);
  line.OnOpenProfile();
  EXPECT_EQ(opened, (std::vector<std::string>{"5"}));
}

// --- the write popup

struct SendCase {
  const char* name;
  std::string type;
  // Picks the call that opens the popup: EditMessage when true, WriteMessage when false.
  bool edit;
  OpCode op;  // none: nothing is sent
  Keys keys;
};

class CommentSend : public CommentActions, public ::testing::WithParamInterface<SendCase> {};

// Opens the popup in the case's mode, sends through the real button and compares the whole
// request. Keys is a vector, so the order of the fields counts as well as their values.
TEST_P(CommentSend, BuildsTheRequestOfItsTypeAndMode) {
  const auto& p = GetParam();
  // Both calls take object 3 and the type. An edit then names comment 8 and its text, while a new
  // message names 2 as the comment answered and "0" as the last added id, which only the play
  // request carries.
  if (p.edit)
    popup->EditMessage("3", p.type, "8", "текст");
  else
    popup->WriteMessage("3", p.type, "2", "0", nullptr);
  Frame();
  popup->CommentMessage->SetText("текст");
  popup->SendBtn->Press();
  if (p.op == OpCode::none) {
    EXPECT_TRUE(http.sent.empty());
    return;
  }
  size_t i = Only();
  EXPECT_EQ(Op(i), Index(p.op));
  EXPECT_FALSE(IsGet(i));
  // The table holds readable text, but the request carries it as percent-encoded UTF-8, two bytes
  // for each Cyrillic letter: "т" becomes %D1%82.
  auto escaped = p.keys;
  for (auto& [k, v] : escaped)
    if (v == "текст") v = "%D1%82%D0%B5%D0%BA%D1%81%D1%82";
  EXPECT_EQ(DataOf(i), escaped);
  // The button is locked while the reply is awaited, so a second press cannot post the comment
  // twice.
  EXPECT_FALSE(popup->SendBtn->Interactable());
  Ok(i);
  EXPECT_EQ(popup->CommentMessage->GetText(), "");
  EXPECT_EQ(playRefreshes + otherRefreshes, 1);
  // IsShown() turns false with the reply, but the node is checked only after half a second, which
  // leaves time for the popup to close.
  EXPECT_FALSE(popup->IsShown());
  Wait(0.5);
  EXPECT_FALSE(popup->GetNode().ActiveSelf());
}

// A play edit adds play_id to the comment id and text, while a photo edit sends just the id and
// text. A new comment outside a play names its type in "object". UnknownType must send nothing at
// all.
INSTANTIATE_TEST_SUITE_P(
    Comments, CommentSend,
    ::testing::Values(
        SendCase{"PlayNew",
                 "play",
                 false,
                 OpCode::add_comment,
                 {{"play_id", "3"}, {"comment_id", "2"}, {"comment", "текст"}, {"last_added_id", "0"}}},
        SendCase{"PlayEdit",
                 "play",
                 true,
                 OpCode::edit_comment,
                 {{"comment_id", "8"}, {"comment", "текст"}, {"play_id", "3"}}},
        SendCase{"ProfileNew",
                 "user",
                 false,
                 OpCode::comment_add,
                 {{"object", "user"}, {"id", "3"}, {"comment_id", "2"}, {"comment", "текст"}}},
        SendCase{"PhotoNew",
                 "user_photo",
                 false,
                 OpCode::comment_add,
                 {{"object", "user_photo"}, {"id", "3"}, {"comment_id", "2"}, {"comment", "текст"}}},
        SendCase{"PhotoEdit", "user_photo", true, OpCode::comment_edit, {{"id", "8"}, {"comment", "текст"}}},
        SendCase{"UnknownType", "stream", false, OpCode::none, {}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The refusal happens before the button is locked, so the user can type something and send again.
TEST_F(CommentActions, AnEmptyTextIsNotSent) {
  popup->WriteMessage("3", "play", "0", "0", nullptr);
  popup->CommentMessage->SetText("");
  popup->Send();
  EXPECT_TRUE(http.sent.empty());
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].infoText, "Не добавлен текст");
  EXPECT_TRUE(popup->SendBtn->Interactable());
}

// Unlike success, an error neither closes the popup nor clears the input nor refreshes the list.
// The button stays locked until WriteMessage() is called again, and that call must not wipe the
// text.
TEST_F(CommentActions, AnErrorReplyLeavesThePopupOpenUntilShownAgain) {
  popup->WriteMessage("3", "play", "0", "0", nullptr);
  popup->CommentMessage->SetText("текст");
  popup->Send();
  Error(Only(), 4);
  EXPECT_TRUE(popup->IsShown());
  EXPECT_FALSE(popup->SendBtn->Interactable());
  EXPECT_EQ(popup->CommentMessage->GetText(), "текст");
  EXPECT_EQ(playRefreshes, 0);
  popup->WriteMessage("3", "play", "0", "0", nullptr);
  EXPECT_TRUE(popup->SendBtn->Interactable());
  EXPECT_EQ(popup->CommentMessage->GetText(), "текст");  // the typed text stays
}

// A cancelled draft is dropped, unlike the text kept after an error.
TEST_F(CommentActions, CancelEmptiesTheInput) {
  popup->WriteMessage("3", "play", "0", "0", nullptr);
  popup->CommentMessage->SetText("черновик");
  popup->CancelMessage();
  EXPECT_EQ(popup->CommentMessage->GetText(), "");
  Wait(0.5);
  EXPECT_FALSE(popup->GetNode().ActiveSelf());
}

}  // namespace
}  // namespace lumora::test
