// Loading the home page: gating, reply reading, bad entries, holders, stories, themes.
#include "core/app_data.h"
#include "engine/ui/selectable.h"
#include "home_fixture.h"
#include "ui/pickers.h"

namespace lumora::test {
namespace {

// Leaves out the highlight key on purpose: ReplyFillsHoldersCodesAndCache checks the default it
// gets.
Json OneCat() { return Json::array({Json{{"id", "1"}, {"title", "A"}}}); }

// Follows the 180 s gate through one run. The first load is at 0 s and OnInit at 100 s sends
// nothing. The forced reload at 100 s starts the count anew, so OnInit 179 s later is still held
// back, though 279 s have passed since the first load. Two seconds more make 181 s, and the third
// request goes out.
TEST_F(HomeFixture, OnInitLoadsOncePerReInitTime) {
  home->OnInit();
  ASSERT_EQ(http.sent.size(), 1u);
  EXPECT_EQ(Wire(0), OpCodeIndex(OpCode::home_page));
  EXPECT_TRUE(KeysOf(0).empty());
  Ok(0, Dump(Response({P{"1", "1"}}, OneCat())));
  EXPECT_TRUE(HomePageRequest::IsLoaded);
  EXPECT_EQ(home->addedPlayLines.size(), 1u);

  Wait(100);
  home->OnInit();  // within 180 s: nothing, the catalogue stays
  EXPECT_EQ(http.sent.size(), 1u);
  EXPECT_EQ(home->addedPlayLines.size(), 1u);

  home->ForceReload();  // always
  EXPECT_EQ(http.sent.size(), 2u);
  Ok(1, Dump(Response({P{"1", "1"}}, OneCat())));

  Wait(179);
  home->OnInit();
  EXPECT_EQ(http.sent.size(), 2u);
  Wait(2);
  home->OnInit();
  EXPECT_EQ(http.sent.size(), 3u);
}

// No time passes between the two OnInit calls, so the raised flag alone lets the second request
// through. OnInit must also lower it, or each later call would load again.
TEST_F(HomeFixture, ARaisedReloadFlagPassesTheGate) {
  home->OnInit();
  Ok(0, Dump(Response({P{"1", "1"}}, OneCat())));
  Server::IsNeedReloadHomeContent = true;  // a registration happened
  home->OnInit();
  EXPECT_EQ(http.sent.size(), 2u);
  EXPECT_FALSE(Server::IsNeedReloadHomeContent);
}

// The gate must not count a load whose reply the hidden page never handled. The second OnInit
// comes at once, well within the reload time, and still has to send, or the user would return to
// an empty page.
TEST_F(HomeFixture, AReplyMissedWhileHiddenLoadsAgainOnShow) {
  home->OnInit();
  page->GetNode().SetActive(false);  // the user went to another page at once
  Ok(0, Dump(Response({P{"1", "1"}}, OneCat())));
  EXPECT_TRUE(home->addedPlayLines.empty());
  page->GetNode().SetActive(true);
  home->OnInit();
  EXPECT_EQ(http.sent.size(), 2u);
  Ok(1, Dump(Response({P{"1", "1"}}, OneCat())));
  EXPECT_EQ(home->addedPlayLines.size(), 1u);
}

// Both calls pass the same reply, so the operation code alone decides whether the holders are
// filled.
TEST_F(HomeFixture, ReplyForAnotherOperationIsIgnored) {
  Json other = Response({P{"1", "1"}}, OneCat());
  auto reply = std::make_shared<const Json>(other);
  home->OnServerRespond({OpCode::get_config, reply});
  EXPECT_TRUE(data->allPlays.plays.empty());
  EXPECT_TRUE(home->addedPlayLines.empty());
  home->OnServerRespond({OpCode::home_page, reply});
  EXPECT_EQ(data->allPlays.plays.size(), 1u);
}

// A reply replaces what the holders had and does not merge into it: the second, empty reply clears
// the plays, the categories and the codes. The seeded "42" shows that handling a reply also
// empties the static cache.
TEST_F(HomeFixture, ReplyFillsHoldersCodesAndCache) {
  HomePageRequest::MyPlaysChache = {"42"};
  Json r = Response({P{"1", "1"}, P{"2", "1", "1"}}, OneCat());
  r["my_plays"] = Plays({P{"2", "1", "1", "0", "0", "0", "", "1"}});
  r["bar_code"] = "000000000006";
  r["qr_code"] = "lumora:user:6";
  Reply(r);
  EXPECT_EQ(data->allPlays.plays.size(), 2u);
  ASSERT_EQ(data->myPlays.plays.size(), 1u);
  EXPECT_EQ(data->myPlays.plays[0]->winner, "1");
  EXPECT_TRUE(HomePageRequest::MyPlaysChache.empty());
  EXPECT_EQ(AppData::BarCode(), "000000000006");
  EXPECT_EQ(AppData::QRCcode(), "lumora:user:6");
  ASSERT_EQ(data->categories.Categories.size(), 1u);
  EXPECT_EQ(data->categories.Categories[0].highlight, "0");  // missing key

  // Missing lists and codes count as empty.
  Reply(Json::object());
  EXPECT_TRUE(data->allPlays.plays.empty());
  EXPECT_TRUE(data->myPlays.plays.empty());
  EXPECT_TRUE(data->categories.Categories.empty());
  EXPECT_EQ(AppData::BarCode(), "");
  EXPECT_TRUE(home->addedPlayLines.empty());
}

// Each value is of a kind the reader does not expect, and none may stop the reply from being
// handled. The bar code is stricter than some play fields: the number 7 reads as empty, while a
// numeric category_id is turned into text.
TEST_F(HomeFixture, ListsOfTheWrongKindCountAsEmpty) {
  Reply(Json{{"plays", "x"},
             {"my_plays", 5},
             {"play_categories", Json::object()},
             {"play_videos", "v"},
             {"message_themes", 1},
             {"stories_groups", nullptr},
             {"bar_code", 7}});
  EXPECT_TRUE(data->allPlays.plays.empty());
  EXPECT_TRUE(home->addedPlayLines.empty());
  EXPECT_EQ(AppData::BarCode(), "");
}

// A play entry without a required key is skipped; the rest are still shown.
struct MissingCase {
  const char* name;
  const char* key;
  Json value;  // null: the key is removed
};
// The last three rows keep the key but give it an unusable value. An id has to be a string, so 5
// drops the entry. A category_id may be a number, as PlayStructTest shows, but not an object.
const MissingCase kMissing[] = {
    {"NoId", "id", nullptr},
    {"NoTitle", "title", nullptr},
    {"NoDescription", "description", nullptr},
    {"NoRules", "rules", nullptr},
    {"NoCategory", "category_id", nullptr},
    {"NoFinished", "finished", nullptr},
    {"NumericId", "id", 5},
    {"ListTitle", "title", Json::array()},
    {"MapCategory", "category_id", Json::object()},
};

class MissingKeyTest : public HomeFixture, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingKeyTest, EntryIsSkipped) {
  // The middle entry is the damaged one, so "A:1,3" shows that reading goes on after it and that
  // the entry before it is kept.
  Json plays = Plays({P{"1", "1"}, P{"2", "1"}, P{"3", "1"}});
  if (GetParam().value.is_null())
    plays[1].erase(GetParam().key);
  else
    plays[1][GetParam().key] = GetParam().value;
  Reply(Json{{"play_categories", OneCat()}, {"plays", plays}});
  EXPECT_EQ(Layout(), "A:1,3");
}

INSTANTIATE_TEST_SUITE_P(Keys, MissingKeyTest, ::testing::ValuesIn(kMissing),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Covers one entry read on its own. Numbers become text, so category 3 gives "3" and the image 5
// gives "5", while the object among the images is dropped without losing the entry. An entry that
// is not an object gives no play at all.
TEST(PlayStructTest, OptionalKeysTakeTheirDefaultsAndNumbersTheirTextForm) {
  Json entry{{"id", "9"},
             {"title", "t"},
             {"description", "d"},
             {"rules", "r"},
             {"category_id", 3},
             {"finished", 0},
             {"images", Json::array({"a.jpg", 5, Json::object()})}};
  auto p = PlayStruct::FromJson(entry);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->category_id, "3");
  EXPECT_EQ(p->finished, "0");
  EXPECT_EQ(p->plays_image, (std::vector<std::string>{"a.jpg", "5"}));
  EXPECT_EQ(p->winner, "");
  EXPECT_EQ(p->partner_id, "");
  EXPECT_EQ(p->finish_time, "0");
  EXPECT_EQ(p->start_time, "0");
  EXPECT_EQ(p->allow_register, "1");
  EXPECT_FALSE(p->highlight);
  EXPECT_FALSE(PlayStruct::FromJson(Json::array()));
}

TEST_F(HomeFixture, CategoryWithoutIdOrTitleIsSkipped) {
  Json cats = Json::array({Json{{"title", "NoId"}}, Json{{"id", "2"}}, Json{{"id", "1"}, {"title", "A"}}});
  Reply(Json{{"play_categories", cats}, {"plays", Plays({P{"1", "1"}})}});
  ASSERT_EQ(data->categories.Categories.size(), 1u);
  EXPECT_EQ(Layout(), "A:1");
}

// The two entries differ in title only, which shows which one GetById returns. The list and the
// page keep both.
TEST_F(HomeFixture, DuplicateIdsAreListedAndTheFirstWins) {
  P first{"7", "1"}, second{"7", "1"};
  Json plays = Plays({first, second});
  plays[1]["title"] = "Второй";
  Reply(Json{{"play_categories", OneCat()}, {"plays", plays}});
  EXPECT_EQ(data->allPlays.plays.size(), 2u);
  EXPECT_EQ(Layout(), "A:7,7");
  EXPECT_EQ(data->allPlays.GetById("7")->plays_title, "Розыгрыш 7");

  // The index outlives the list: the one-record AddPlay still refuses the id after a reload.
  Reply(Json{{"play_categories", OneCat()}, {"plays", Plays({P{"8", "1"}})}});
  EXPECT_FALSE(data->allPlays.Has("7"));
  auto again = std::make_shared<PlayStruct>();
  again->plays_id = "7";
  data->allPlays.AddPlay(again);
  EXPECT_FALSE(data->allPlays.Has("7"));
  EXPECT_EQ(data->allPlays.GetById("404")->plays_id, "");  // never null
}

// This many-argument AddPlay accepts an id that is already listed, unlike the one-record form. The
// seventh argument is the finished flag, the eighth the winner flag and the ninth the partner.
// Once the first "1" is removed, GetById finds the other, whose partner is "p2".
TEST(PlaysHolderTest, RemoveAndQueries) {
  PlaysHolder h("H");
  h.AddPlay("1", "", "", {}, "", "c1", "0", "1", "p1", "0", "", "0", "1", false);
  h.AddPlay("2", "", "", {}, "", "c2", "1", "0", "p1", "0", "", "0", "1", false);
  h.AddPlay("1", "", "", {}, "", "c1", "0", "0", "p2", "0", "", "0", "1", false);
  EXPECT_EQ(h.GetByCategory("c1").size(), 2u);
  EXPECT_EQ(h.GetByPartner("p1").size(), 2u);
  EXPECT_EQ(h.GetNotFnishedPlays().size(), 2u);
  EXPECT_EQ(h.GetWinnedPlays().size(), 1u);
  h.RemovePlay("1");  // the first one only
  EXPECT_EQ(h.plays.size(), 2u);
  EXPECT_EQ(h.GetById("1")->partner_id, "p2");
  h.RemovePlay("nope");
  EXPECT_EQ(h.plays.size(), 2u);
}

// needOpenPlay answers true throughout, so it is isFirstLoad that keeps the second reply from
// opening the play again. The first reply also raises the reload flag, which lets the next OnInit
// past the gate.
TEST_F(HomeFixture, FirstReplyOpensAWaitingPlayLink) {
  int opens = 0;
  links->Keep(links->needOpenPlay.Provide([] { return true; }));
  links->Keep(links->playOpen.Provide([&] { ++opens; }));
  int wheel = 0;
  links->Keep(links->checkWheel.Provide([&] { ++wheel; }));
  Reply(Response({}, OneCat()));
  EXPECT_EQ(opens, 1);
  EXPECT_TRUE(Server::IsNeedReloadHomeContent);
  EXPECT_FALSE(home->isFirstLoad);
  Reply(Response({}, OneCat()));
  EXPECT_EQ(opens, 1);  // the first reply only
  EXPECT_EQ(wheel, 2);  // every reply
}

// The target picks the picker, and an unknown target goes to neither. The last entry has no title
// or id and is skipped. The numeric id 4 arrives as "4", and the order of the reply is kept.
TEST_F(HomeFixture, MessageThemesFillTheTwoPickers) {
  auto& director = Add<PickerDataController>("Director");
  auto& support = Add<PickerDataController>("Support");
  home->DirectorThemesPicker = &director;
  home->SupportThemesPicker = &support;
  Json themes =
      Json::array({Json{{"target", "support"}, {"title", "S1"}, {"id", "1"}},
                   Json{{"target", "director"}, {"title", "D1"}, {"id", "2"}},
                   Json{{"target", "other"}, {"title", "X"}, {"id", "3"}},
                   Json{{"target", "support"}, {"title", "S2"}, {"id", 4}}, Json{{"target", "support"}}});
  Reply(Json{{"message_themes", themes}});
  EXPECT_EQ(director.data, (std::vector<PickerData>{{"D1", "2"}}));
  EXPECT_EQ(support.data, (std::vector<PickerData>{{"S1", "1"}, {"S2", "4"}}));
}

// The entry without a group_id gets no tile, which leaves two. The expected "2", "2" come from
// different steps: pressing the second tile, then asking for the group after "1". Asking after the
// last group or an unknown id raises no event.
TEST_F(HomeFixture, StoryGroupsRowAndNextGroup) {
  std::vector<std::string> groups;
  home->OnOpenStoryGroups.Listen([&](const std::string& id) { groups.push_back(id); });
  Json stories =
      Json::array({Json{{"group_id", "1"}, {"title", "a"}, {"image", ""}},
                   Json{{"group_id", "2"}, {"title", "b"}, {"image", ""}}, Json{{"title", "no id"}}});
  Reply(Json{{"stories_groups", stories}});
  EXPECT_TRUE(parts.stories->ActiveSelf());
  ASSERT_EQ(home->addedStoryGroups.size(), 2u);
  home->addedStoryGroups[1]->GetComponent<engine::Button>()->Press();
  home->OpenNextStories("1");
  home->OpenNextStories("2");  // the last: the main page instead (no hub here), no event
  home->OpenNextStories("404");
  EXPECT_EQ(groups, (std::vector<std::string>{"2", "2"}));

  // A reply without groups must hide the row and drop the old tiles.
  Reply(Json::object());
  EXPECT_FALSE(parts.stories->ActiveSelf());
  EXPECT_TRUE(home->addedStoryGroups.empty());
}

}  // namespace
}  // namespace lumora::test
