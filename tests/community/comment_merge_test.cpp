// The comment tree builder: paging by roots, answers under their parents, lines kept across
// merges, and lists that do not keep the expected order.
#include <fmt/format.h>

#include <algorithm>

#include "comments_fixture.h"
#include "engine/ui/text_target.h"

namespace lumora::test {
namespace {

using Ids = std::vector<std::string>;

// Counts down and includes both ends: Range(25, 16) gives the ten ids "25" to "16". When from is
// below to, the loop does not run and the result is empty.
Ids Range(int from, int to) {
  Ids out;
  for (int id = from; id >= to; --id) out.push_back(std::to_string(id));
  return out;
}
// Joins the pieces in the given order, so an expected screen can be written as header, id runs and
// button, the same shape that Shown() returns.
Ids Cat(std::initializer_list<Ids> parts) {
  Ids out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class CommentMerge : public CommentsFixture {};

// The fixture starts the builder with a limit of 10. A press raises the limit by ten and asks for
// a fetch, but the lines change only with the next merge, hence the Merge after each PressMore.
// The 25 roots show as 10, then 20, then 25, and the button goes once nothing is left to page in.
TEST_F(CommentMerge, TwentyFiveRootsPageByTenWithAMoreButton) {
  const Json reply = Reply(Roots(25, 1));
  Merge(reply);
  EXPECT_EQ(Shown(), Cat({{"H"}, Range(25, 16), {"More"}}));
  PressMore();
  EXPECT_EQ(fetches, 1);
  EXPECT_EQ(builder->Limit(), 20);
  Merge(reply);
  EXPECT_EQ(Shown(), Cat({{"H"}, Range(25, 6), {"More"}}));
  PressMore();
  Merge(reply);
  EXPECT_EQ(Shown(), Cat({{"H"}, Range(25, 1)}));
  EXPECT_EQ(builder->MoreButton(), nullptr);
}

// Compares controller pointers, so rebuilding the line would fail here even if the new one had the
// right text. The edit has to reach both the stored full comment and the visible label.
TEST_F(CommentMerge, LinesPersistAndAreRefilledInPlace) {
  Merge(Reply({Comment(3), Comment(2), Comment(1)}));
  UserCommentController* kept = Line("2");
  ASSERT_NE(kept, nullptr);
  Merge(Reply({Comment(3), Comment(2, 0, "edited"), Comment(1)}));
  EXPECT_EQ(Line("2"), kept);
  EXPECT_EQ(kept->fullComment, "edited");
  EXPECT_EQ(kept->CommentText->GetText(), "edited");
}

TEST_F(CommentMerge, AnswersFollowTheirParentsNewestNearest) {
  // Thread order: a root, then its answers oldest first.
  Merge(Reply({Comment(10), Comment(11, 10), Comment(12, 10), Comment(5), Comment(6, 5)}));
  // Answers 11 and 12 arrive oldest first and come out as 12, 11, because the newer answer sits
  // closer to its root. The roots themselves keep the order of the reply.
  EXPECT_EQ(Shown(), (Ids{"H", "10", "12", "11", "5", "6"}));
  // A new answer written later comes right under its root.
  Merge(Reply({Comment(10), Comment(11, 10), Comment(12, 10), Comment(13, 10), Comment(5), Comment(6, 5)}));
  EXPECT_EQ(Shown(), (Ids{"H", "10", "13", "12", "11", "5", "6"}));
  // The answer background is what tells the two line templates apart on screen: on for an answer,
  // off for a root.
  EXPECT_TRUE(Line("13")->AnswerBg->ActiveSelf());
  EXPECT_FALSE(Line("10")->AnswerBg->ActiveSelf());
}

// With a limit of 10, the first merge shows 20 to 11. Root 21 is then added on top without pushing
// 11 off, so eleven roots are on screen and the older ones still wait behind the button.
TEST_F(CommentMerge, ANewRootGoesUnderTheHeaderEvenPastTheLimit) {
  Merge(Reply(Roots(20, 1)));
  ASSERT_EQ(Shown(), Cat({{"H"}, Range(20, 11), {"More"}}));
  auto withNew = Roots(21, 1);
  Merge(Reply(withNew));
  EXPECT_EQ(Shown(), Cat({{"H"}, Range(21, 11), {"More"}}));
  EXPECT_EQ(builder->RootCount(), 11);
}

// Comment 9 answers comment 4, which is not in the reply. The two roots are far below the limit of
// 10, so the button here comes from the orphan alone.
TEST_F(CommentMerge, AnOrphanAnswerIsNotShownButCountsForTheMoreButton) {
  Merge(Reply({Comment(9, 4), Comment(3), Comment(2)}));
  EXPECT_EQ(Shown(), (Ids{"H", "3", "2", "More"}));
}

// Checks both sides of a removal: Shown() reads the container, Line() reads the shared list of
// added lines. A comment missing from the newest reply must leave both.
TEST_F(CommentMerge, AVanishedCommentLosesItsLine) {
  Merge(Reply({Comment(3), Comment(2), Comment(1)}));
  Merge(Reply({Comment(3), Comment(1)}));
  EXPECT_EQ(Shown(), (Ids{"H", "3", "1"}));
  EXPECT_EQ(Line("2"), nullptr);
}

struct BannedCase {
  const char* name;
  // A null Json makes the test leave the key out of the comment, rather than send it with a null
  // value.
  Json banned;  // null: no key
  bool shown;
};

class CommentBanned : public CommentsFixture, public ::testing::WithParamInterface<BannedCase> {};

// Hiding depends on the JSON type as well as the value: boolean true removes the line, while the
// text "1" leaves it shown.
TEST_P(CommentBanned, OnlyBooleanTrueHides) {
  Json c = Comment(2);
  if (!GetParam().banned.is_null()) c["banned"] = GetParam().banned;
  Merge(Reply({c, Comment(1)}));
  EXPECT_EQ(Line("2") != nullptr, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Comments, CommentBanned,
                         ::testing::Values(BannedCase{"True", true, false}, BannedCase{"False", false, true},
                                           BannedCase{"Absent", nullptr, true},
                                           BannedCase{"TextOne", "1", true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Three merges of the same ids, with the flag set only in the middle one. A hidden comment must
// not be remembered as already handled, or it would stay away after the ban ends.
TEST_F(CommentMerge, ABannedAuthorsShownCommentDisappearsAndComesBackWhenUnbanned) {
  Merge(Reply({Comment(2), Comment(1)}));
  Json banned = Comment(2);
  banned["banned"] = true;
  Merge(Reply({banned, Comment(1)}));
  EXPECT_EQ(Shown(), (Ids{"H", "1"}));
  // Its id is known from before, but its line is gone: it gets a new one.
  Merge(Reply({Comment(2), Comment(1)}));
  EXPECT_EQ(Shown(), (Ids{"H", "2", "1"}));
}

// The second merge is for another object, "2". None of the five earlier ids may remain, and the
// new line must carry the new object's id in playId.
TEST_F(CommentMerge, AResetStartsFromScratch) {
  Merge(Reply(Roots(5, 1)));
  builder->Reset();
  Merge(Reply({Comment(40), Comment(30)}), "2");
  EXPECT_EQ(Shown(), (Ids{"H", "40", "30"}));
  EXPECT_EQ(Line("40")->playId, "2");
}

struct TextCase {
  const char* name;
  std::string text;
  std::string shown;
  bool viewAll;
};

// Repeats a whole string, because the std::string fill constructor repeats a single char, and one
// Cyrillic letter or emoji takes several bytes in UTF-8.
std::string Repeat(const std::string& piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

class CommentText : public CommentsFixture, public ::testing::WithParamInterface<TextCase> {};

TEST_P(CommentText, IsCutAfterSeventyCharacters) {
  // Sent percent-encoded, as the back end does.
  std::string encoded;
  // Each byte becomes a percent sign and two hex digits: "a" gives %61 and "ж" gives %D0%B6. The
  // unsigned type matters, since a negative char would be formatted with a minus sign.
  for (unsigned char ch : GetParam().text) encoded += fmt::format("%{:02X}", ch);
  Merge(Reply({Comment(1, 0, encoded)}));
  UserCommentController* line = Line("1");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->CommentText->GetText(), GetParam().shown);
  EXPECT_EQ(line->ViewAllBtn->ActiveSelf(), GetParam().viewAll);
  // The cut touches the label alone; the controller keeps the whole decoded text.
  EXPECT_EQ(line->fullComment, GetParam().text);
}

// The limit counts characters, not bytes: 70 emoji take 280 bytes and stay whole, while 71
// Cyrillic letters take 142 bytes and lose exactly one letter. The dots come on top of the 70
// characters.
INSTANTIATE_TEST_SUITE_P(
    Comments, CommentText,
    ::testing::Values(TextCase{"Exactly70", std::string(70, 'a'), std::string(70, 'a'), false},
                      TextCase{"Of71", std::string(71, 'a'), std::string(70, 'a') + "...", true},
                      TextCase{"Cyrillic71", Repeat("ж", 71), Repeat("ж", 70) + "...", true},
                      TextCase{"Emoji70", Repeat("🙂", 70), Repeat("🙂", 70), false},
                      TextCase{"Emoji71", Repeat("🙂", 71), Repeat("🙂", 70) + "...", true},
                      TextCase{"TenThousand", std::string(10000, 'b'), std::string(70, 'b') + "...", true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(CommentMerge, DatesAreMoscowTime) {
  Merge(Reply({Comment(1)}));  // 1700000000 is 22:13 UTC on 14.11.2023
  // Moscow is three hours ahead of UTC, so 22:13 becomes 01:13 and the date moves on to the 15th.
  // A date that cannot be read as a number gives an empty text.
  EXPECT_EQ(Line("1")->DateText->GetText(), "15.11.2023 01:13");
  EXPECT_EQ(FormatCommentDate("not a number"), "");
  EXPECT_EQ(FormatCommentDate(""), "");
}

// Lists that do not follow the expected order or shape are shown without a crash.
TEST_F(CommentMerge, OldestFirstDuplicatesAndJunkAreHandled) {
  Json junk = Json::array();
  junk.push_back(Comment(1));
  junk.push_back(Comment(2));
  junk.push_back(Comment(2, 0, "again"));    // a duplicate id
  junk.push_back(42);                        // not an object
  junk.push_back(Json{{"parent_id", "0"}});  // no id
  junk.push_back(Comment(3, 3));             // answers itself
  // Ids as JSON numbers, a null comment and an unreadable date in one entry. It must still be
  // matched to its parent, "1", and get a line.
  junk.push_back(Json{{"id", 4}, {"parent_id", 1}, {"comment", nullptr}, {"date", "x"}});
  Merge(Json{{"comments", junk}});
  Ids shown = Shown();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "2"), 1);
  // The later of two entries with one id wins: it refills the line instead of adding a second.
  EXPECT_EQ(Line("2")->fullComment, "again");
  EXPECT_NE(Line("4"), nullptr);  // numbers in text form
  // Every distinct shown id has a line, so no more button for the duplicate.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "More"), 1);  // the self-answer is not shown
  Merge(Json{{"comments", "not a list"}});
  EXPECT_FALSE(Shown().empty());
}

// The old builder is destroyed, but the shared lists and the container stay. The new one must end
// up with one line per comment, neither doubling the old lines nor treating them as its own
// finished work.
TEST_F(CommentMerge, ANewBuilderOverTheSameListsRebuildsTheLines) {
  Merge(Reply({Comment(2), Comment(1)}));
  NewBuilder("play");  // the page enabled again
  Merge(Reply({Comment(2), Comment(1)}));
  EXPECT_EQ(Shown(), (Ids{"H", "2", "1"}));
}

}  // namespace
}  // namespace lumora::test
