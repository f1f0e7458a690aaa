// The winners page: paging by pulls past the ends, line reuse, visibility and picture loading.
#include <gtest/gtest.h>

#include <numeric>

#include "core/scene_links.h"
#include "engine/ui/label.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_context.h"
#include "plays/win_controller.h"
#include "tests/plays/winners_fixture.h"

namespace lumora::test {
namespace {

// Half open: Range(45, 95) is 45 to 94, fifty indexes. It needs from <= to, since a negative
// difference would turn into a huge size_t.
std::vector<int> Range(int from, int to) {
  std::vector<int> v(static_cast<size_t>(to - from));
  std::iota(v.begin(), v.end(), from);
  return v;
}

class WinnersPageTest : public WinnersFixture {};

// A page holds up to 50 lines and the next one starts 45 further on, so neighbouring pages share
// five lines, a full view. With 120 winners the pages are 0-49, 45-94 and 90-119; the last has 30
// lines and no marker for a following page.
TEST_F(WinnersPageTest, PagesOf120WinnersStartAt0_45_90AndTheLastHasNoNextMarker) {
  Reply(WinnersReply(120));
  ASSERT_EQ(winners->totalWinnersInView, 5);
  EXPECT_EQ(PageIndexes(), Range(0, 50));
  EXPECT_EQ(winners->prevWiners, nullptr);
  ASSERT_NE(winners->nextWiners, nullptr);

  Pull(-0.05f);
  EXPECT_EQ(winners->winnersFrom, 45);
  EXPECT_EQ(PageIndexes(), Range(45, 95));
  EXPECT_NE(winners->prevWiners, nullptr);
  EXPECT_NE(winners->nextWiners, nullptr);
  EXPECT_FLOAT_EQ(winners->curScrollPosY, 1);  // shown from its top

  Pull(-0.05f);
  EXPECT_EQ(winners->winnersFrom, 90);
  EXPECT_EQ(PageIndexes(), Range(90, 120));
  EXPECT_EQ(winners->nextWiners, nullptr);
  EXPECT_NE(winners->prevWiners, nullptr);

  Pull(-0.05f);  // past the bottom of the last page
  EXPECT_EQ(winners->winnersFrom, 90);
  EXPECT_EQ(PageIndexes(), Range(90, 120));
}

// Going back retraces the same starts, 90 to 45 to 0. The earlier page opens at scroll position 0,
// its bottom, where the lines it shares with the page just left are in view.
TEST_F(WinnersPageTest, PullingPastTheTopGoesBackAPageShownFromItsBottom) {
  Reply(WinnersReply(120));
  Pull(1.05f);  // the first page: nothing before it
  EXPECT_EQ(winners->winnersFrom, 0);
  EXPECT_EQ(PageIndexes(), Range(0, 50));

  Pull(-0.05f);
  Pull(-0.05f);
  Pull(1.05f);
  EXPECT_EQ(winners->winnersFrom, 45);
  EXPECT_EQ(PageIndexes(), Range(45, 95));
  EXPECT_FLOAT_EQ(winners->curScrollPosY, 0);
  Pull(1.05f);
  EXPECT_EQ(winners->winnersFrom, 0);
  EXPECT_EQ(winners->prevWiners, nullptr);
}

TEST_F(WinnersPageTest, MovingForwardKeepsTheLinesThatStayAndNeverHoldsMoreThanAPage) {
  Reply(WinnersReply(120));
  // Winners 45 to 49 are on both pages. Their pointers are noted before the move because reuse
  // means the same WinnerLine objects, not merely equal contents.
  std::vector<WinnerLine*> kept;
  for (int k = 45; k < 50; ++k) kept.push_back(winners->winersIndexesByIndex.at(k));
  Pull(-0.05f);
  for (int k = 45; k < 50; ++k) EXPECT_EQ(winners->winersIndexesByIndex.at(k), kept[size_t(k - 45)]) << k;
  // Still 50 after the move: 45 lines went and 45 came. The map by index must drop the old ones
  // too, so 44 has no entry.
  EXPECT_EQ(winners->winersIndexes.size(), 50u);
  EXPECT_EQ(winners->winersIndexesByIndex.count(44), 0u);
  Frame();  // the dropped lines are gone at the end of the frame
  std::vector<WinnerLine*> lines;
  // Lines off the screen are inactive, so the search has to include inactive children to count the
  // whole page.
  parts.scroll->Find("Content")->GetComponentsInChildren(lines, true);
  EXPECT_EQ(lines.size(), 50u);
  // Its rows run down the container from the top.
  EXPECT_FLOAT_EQ(kept[0]->GetNode().Rect().anchoredPosition.y, 0);
  // A row takes 226 px of line plus 10 px of gap, 236 in all, so the fifth line sits at 944. The
  // container's 50 * 236 = 11800 px counts a gap after the last line too.
  EXPECT_FLOAT_EQ(kept[4]->GetNode().Rect().anchoredPosition.y, 4 * 236);
  EXPECT_FLOAT_EQ(parts.scroll->Find("Content")->Rect().sizeDelta.y, 50 * 236);
}

TEST_F(WinnersPageTest, OnlyTheLinesOnScreenLoadTheirPictures) {
  Reply(WinnersReply(120));
  Wait(0.5);
  // The view shows five lines, so the requests are those of winners 0 to 4, in order. Comparing
  // the whole vector also catches an extra or a repeated download.
  std::vector<std::string> expected;
  for (int k = 0; k < 5; ++k) expected.push_back(fmt::format("http://media/avatar{}.png", k));
  EXPECT_EQ(PictureRequests(), expected);
  EXPECT_TRUE(winners->winersIndexesByIndex.at(4)->GetNode().ActiveSelf());
  EXPECT_FALSE(winners->winersIndexesByIndex.at(5)->GetNode().ActiveSelf());
  EXPECT_FALSE(winners->winersIndexesByIndex.at(49)->GetNode().ActiveSelf());
}

TEST_F(WinnersPageTest, AFastMoveEnablesNoLoaderAndASlowOneEnablesTheShownLines) {
  Reply(WinnersReply(120));
  Wait(0.2);
  // Puts the loaders in a known off state, so that one found enabled later was turned on by the
  // moves below.
  winners->StopLoad();
  WinnerLine* second = winners->winersIndexesByIndex.at(1);
  ASSERT_FALSE(second->Image->Enabled());
  winners->Refresh({0, 0.5f});  // half the list in one change
  EXPECT_GE(winners->curScrollSpeed, 10);
  EXPECT_FALSE(second->Image->Enabled());
  // The same position again makes the change zero, which brings the speed under 10, and the lines
  // then in view get their loaders enabled.
  winners->Refresh({0, 0.5f});  // it stopped
  EXPECT_LT(winners->curScrollSpeed, 10);
  const auto& shown = winners->showedItems;
  ASSERT_FALSE(shown.empty());
  for (auto* line : shown) EXPECT_TRUE(line->Image->Enabled());
}

TEST_F(WinnersPageTest, ScrollingDownMovesTheShownLinesAlong) {
  Reply(WinnersReply(120));
  Frame();
  auto* scroll = parts.scroll->GetComponent<WinnersScrollRect>();
  // Ten rows down.
  scroll->SetVerticalNormalizedPosition(1 - 10 * 236.0f / (50 * 236 - 1208));
  Frame();
  Frame();
  EXPECT_FALSE(winners->winersIndexesByIndex.at(0)->GetNode().ActiveSelf());
  EXPECT_TRUE(winners->winersIndexesByIndex.at(10)->GetNode().ActiveSelf());
  EXPECT_TRUE(winners->winersIndexesByIndex.at(14)->GetNode().ActiveSelf());
  // The view now spans 2360 to 3568. Row 14 ends inside it, row 15 starts at 3540 and peeks in by
  // 28 px, and row 16 starts at 3776, so 16 is the first that must be off.
  EXPECT_FALSE(winners->winersIndexesByIndex.at(16)->GetNode().ActiveSelf());
}

struct EmptyCase {
  const char* name;
  Json reply;
  bool empty;
};

class WinnersEmptyTest : public WinnersFixture, public ::testing::WithParamInterface<EmptyCase> {};

// The reply with three winners leaves lines to clear, so a bad reply that was merely ignored would
// fail here instead of passing on an untouched page.
TEST_P(WinnersEmptyTest, TheEmptyStateShowsExactlyWithoutWinners) {
  Reply(WinnersReply(3));  // an earlier list is replaced
  Reply(GetParam().reply);
  EXPECT_EQ(winners->noWinners->ActiveSelf(), GetParam().empty);
  EXPECT_EQ(winners->addeditems.empty(), GetParam().empty);
  EXPECT_EQ(winners->nextWiners, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Replies, WinnersEmptyTest,
                         ::testing::Values(EmptyCase{"Missing", Json::object(), true},
                                           EmptyCase{"NotAList", Json{{"winners", "x"}}, true},
                                           EmptyCase{"EmptyList", Json{{"winners", Json::array()}}, true},
                                           EmptyCase{"TwoWinners", WinnersReply(2), false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(WinnersPageTest, ALineShowsTheEntry) {
  Json entry = WinnerEntry(7);
  // Of the three link entries the bare 5 is dropped, and the one with an empty url still gets its
  // element but opens nothing.
  entry["links"] = Json::array(
      {Json{{"site", "VK"}, {"url", "https://vk.example/7"}}, Json{{"site", "Сайт"}, {"url", ""}}, 5});
  Json second = WinnerEntry(8, false);
  second["play_date"] = "abc";
  Reply(Json{{"winners", Json::array({entry, second})}});
  WinnerLine& line = *winners->winersIndexesByIndex.at(0);
  EXPECT_EQ(line.Name->GetText(), "Иванов 7 <color=\"grey\">(г. Казань)</color>");
  // 1709596800 is midnight UTC on 5 March 2024; counted in a zone west of UTC the date would read
  // 04.03.2024.
  EXPECT_EQ(line.Date->GetText(), "05.03.2024");
  EXPECT_EQ(line.Prize->GetText(), "Приз: Приз 7");
  EXPECT_EQ(line.id, "1007");
  EXPECT_EQ(line.Image->CurUrl(), "http://media/avatar7.png");
  EXPECT_TRUE(line.bluredImage->GetNode().ActiveSelf());  // until the photo comes

  // Two link elements before the message button, which stays last.
  ASSERT_EQ(line.links->ChildCount(), 3u);
  EXPECT_EQ(line.links->Child(0)->Name(), "VK");
  EXPECT_EQ(line.links->Child(2), &line.SendMessageBtn->GetNode());
  line.OpenLink(line.links->Child(0));
  line.OpenLink(line.links->Child(1));
  EXPECT_EQ(shell.calls, std::vector<std::string>{"open:https://vk.example/7"});

  WinnerLine& plain = *winners->winersIndexesByIndex.at(1);
  // "abc" is no number, so the date stays empty instead of showing the raw text or a day in 1970.
  EXPECT_EQ(plain.Date->GetText(), "");
  EXPECT_FALSE(plain.bluredImage->GetNode().ActiveSelf());  // no photo to wait for
  EXPECT_EQ(plain.links->ChildCount(), 1u);
}

TEST_F(WinnersPageTest, ATapOnALineOpensTheProfileAndTheMessageButtonOpensTheChatWithTheWinner) {
  auto& links = scene->Root().CreateChild("Services").AddComponent<SceneLinks>();
  std::vector<std::string> profiles, chats, events;
  links.Keep(links.openProfile.Provide([&](const std::string& id) { profiles.push_back(id); }));
  links.Keep(links.openChat.Provide([&](const std::string& id) { chats.push_back(id); }));
  winners->OnOpenProfileEvent.Listen([&](const std::string& id) { events.push_back(id); });
  Reply(WinnersReply(2));
  WinnerLine& line = *winners->winersIndexesByIndex.at(1);
  // A tap on the line reports the id twice, through the page's own event and through the scene's
  // openProfile; winner 1 has the id 1001. The message button lies inside the line, so its press
  // must not reach the line's button as well.
  line.GetNode().GetComponent<engine::Button>()->Press();
  line.SendMessageBtn->Press();
  EXPECT_EQ(profiles, std::vector<std::string>{"1001"});
  EXPECT_EQ(events, std::vector<std::string>{"1001"});
  EXPECT_EQ(chats, std::vector<std::string>{"1001"}) << "the chat, not the profile, and only once";
}

// Whether b starts at or below a's bottom (a stacked over b without overlap).
bool Below(const engine::Node& a, const engine::Node& b) {
  // y grows downwards, and half a pixel of slack absorbs float rounding in the layout.
  const engine::Rect ra = engine::WorldRect(a), rb = engine::WorldRect(b);
  return rb.y >= ra.y + ra.h - 0.5f;
}
bool RightOf(const engine::Node& a, const engine::Node& b) {
  const engine::Rect ra = engine::WorldRect(a), rb = engine::WorldRect(b);
  return rb.x >= ra.x + ra.w - 0.5f;
}
bool Inside(const engine::Node& inner, const engine::Node& outer) {
  const engine::Rect i = engine::WorldRect(inner), o = engine::WorldRect(outer);
  return i.x >= o.x - 0.5f && i.y >= o.y - 0.5f && i.x + i.w <= o.x + o.w + 0.5f &&
         i.y + i.h <= o.y + o.h + 0.5f;
}

TEST_F(WinnersPageTest, ALongNameAndPrizeMakeTheirLineTallerAndPushTheNextLineDown) {
  Json entry = WinnerEntry(0);
  // The runs of 40 and 60 letters have no space to break at, so the name must be fitted even where
  // it cannot wrap between words.
  entry["user_fio"] =
      std::string(40, 'x') + " " + std::string(60, 'y') + " Константинопольская-Затуливетрова";
  entry["prize_title"] = "Путёвка на море на двоих на четырнадцать дней с перелётом и проживанием в отеле";
  entry["links"] = Json::array({Json{{"site", "VK"}, {"url", "https://vk.example/1"}},
                                Json{{"site", "Одноклассники"}, {"url", "https://ok.example/1"}}});
  Reply(Json{{"winners", Json::array({entry, WinnerEntry(1), WinnerEntry(2)})}});
  Frame();
  WinnerLine& tall = *winners->winersIndexesByIndex.at(0);
  WinnerLine& next = *winners->winersIndexesByIndex.at(1);
  WinnerLine& third = *winners->winersIndexesByIndex.at(2);
  engine::Node& line = tall.GetNode();
  EXPECT_GT(line.Rect().sizeDelta.y, layout.itemHeight);
  EXPECT_FLOAT_EQ(next.GetNode().Rect().sizeDelta.y, layout.itemHeight)
      << "a short line keeps the least height";
  // Each line starts one gap below the end of the one before, whatever its height. An index times
  // 236 is therefore right only while all the lines above have the least height.
  EXPECT_FLOAT_EQ(next.GetNode().Rect().anchoredPosition.y, line.Rect().sizeDelta.y + layout.dist);
  EXPECT_FLOAT_EQ(third.GetNode().Rect().anchoredPosition.y,
                  next.GetNode().Rect().anchoredPosition.y + layout.itemHeight + layout.dist);
  // Three lines and three gaps: the last line is followed by its gap as well.
  EXPECT_FLOAT_EQ(parts.scroll->Find("Content")->Rect().sizeDelta.y,
                  line.Rect().sizeDelta.y + 2 * layout.itemHeight + 3 * layout.dist);

  // Within the line the texts run down one after another and the links row ends inside it.
  EXPECT_TRUE(RightOf(*line.Find("Photo"), tall.Name->GetNode()));
  EXPECT_TRUE(Below(tall.Name->GetNode(), tall.Prize->GetNode()));
  EXPECT_TRUE(Below(tall.Prize->GetNode(), tall.Date->GetNode()));
  EXPECT_TRUE(Below(tall.Date->GetNode(), *tall.links));
  EXPECT_TRUE(Inside(*tall.links, line));
  // The links share the row: side by side, none over another, all inside it.
  ASSERT_EQ(tall.links->ChildCount(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(Inside(*tall.links->Child(i), *tall.links)) << i;
    if (i > 0) {
      EXPECT_TRUE(RightOf(*tall.links->Child(i - 1), *tall.links->Child(i))) << i;
    }
  }
}

// However many links a winner has, every button shows its whole caption, none lies over
// another, and the rows of links end inside the line, above the next one.
struct LinksCase {
  const char* name;
  std::vector<std::string> sites;
  size_t leastRows, mostRows;  // "Links" and the rows under it (as the captions' widths fall)
};

class WinnerLinksTest : public WinnersFixture, public ::testing::WithParamInterface<LinksCase> {};

TEST_P(WinnerLinksTest, CaptionsFitTheirButtonsAndNoButtonCoversAnother) {
  const auto& c = GetParam();
  Json entry = WinnerEntry(0);
  entry["user_fio"] = "Константинопольская-Затуливетрова Александра-Мария Вячеславовна";
  Json list = Json::array();
  for (const auto& site : c.sites) list.push_back(Json{{"site", site}, {"url", "https://x.example/" + site}});
  entry["links"] = list;
  Reply(Json{{"winners", Json::array({entry, WinnerEntry(1)})}});
  Frame();
  WinnerLine& line = *winners->winersIndexesByIndex.at(0);
  engine::Node& node = line.GetNode();
  std::vector<engine::Node*> rows{line.links};
  // The loop relies on the extra rows being named Links1, Links2 and so on without holes, as the
  // first missing name ends the search. A row may exist but be inactive, and such a row is not
  // counted.
  for (int k = 1; engine::Node* row = node.Find("Links" + std::to_string(k)); ++k)
    if (row->ActiveSelf()) rows.push_back(row);
  EXPECT_GE(rows.size(), c.leastRows);
  EXPECT_LE(rows.size(), c.mostRows);
  EXPECT_EQ(line.links->Child(line.links->ChildCount() - 1), &line.SendMessageBtn->GetNode())
      << "the message button ends the first row";
  std::vector<engine::Node*> buttons;
  for (size_t r = 0; r < rows.size(); ++r) {
    EXPECT_TRUE(Inside(*rows[r], node)) << r;
    if (r > 0) {
      EXPECT_TRUE(Below(*rows[r - 1], *rows[r])) << r;
    }
    for (size_t i = 0; i < rows[r]->ChildCount(); ++i) buttons.push_back(rows[r]->Child(i));
  }
  // One button for each site plus the message button; a link lost or doubled between the rows
  // would change the sum.
  EXPECT_EQ(buttons.size(), c.sites.size() + 1);
  for (size_t i = 0; i < buttons.size(); ++i) {
    engine::Node& b = *buttons[i];
    EXPECT_TRUE(Inside(b, *b.Parent())) << b.Name();
    auto& caption = *b.Find("Text");
    // The preferred width is what the caption needs on one line; a narrower rectangle would cut or
    // wrap it.
    const float need = engine::UiLayout::Sizes(caption, false).preferred;
    EXPECT_LE(need, engine::WorldRect(caption).w + 0.5f) << b.Name() << " shows its caption cut";
    for (size_t j = 0; j < i; ++j) {
      const engine::Rect a = engine::WorldRect(*buttons[j]), o = engine::WorldRect(b);
      // Two rectangles are apart if one ends before the other begins on either axis. Checking each
      // pair once, with j < i, is enough because the relation is symmetric.
      const bool apart = a.x + a.w <= o.x + 0.5f || o.x + o.w <= a.x + 0.5f || a.y + a.h <= o.y + 0.5f ||
                         o.y + o.h <= a.y + 0.5f;
      EXPECT_TRUE(apart) << buttons[j]->Name() << " over " << b.Name();
    }
  }
  const engine::Node& next = winners->winersIndexesByIndex.at(1)->GetNode();
  EXPECT_TRUE(Below(node, next));
}

// Without links there is still one row, since the message button stays.
INSTANTIATE_TEST_SUITE_P(
    Links, WinnerLinksTest,
    ::testing::Values(LinksCase{"None", {}, 1, 1}, LinksCase{"Two", {"VK", "Instagram"}, 1, 1},
                      LinksCase{"Several", {"VK", "Instagram", "Одноклассники", "Telegram", "YouTube"}, 2, 3},
                      LinksCase{"Many",
                                {"ВКонтакте", "Одноклассники", "Instagram", "Telegram", "YouTube", "Дзен",
                                 "Facebook", "Личный сайт"},
                                3,
                                5}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(WinnersPageTest, TheListStartsBelowTheUsersWinsOrTheTitleAndEndsAtThePageBottom) {
  engine::Node& pageNode = page->GetNode();
  engine::Node& title = *pageNode.Find("Title");
  const engine::Rect pageRect = engine::WorldRect(pageNode);
  auto bottom = [](const engine::Node& n) { return engine::WorldRect(n).y + engine::WorldRect(n).h; };
  EXPECT_FLOAT_EQ(engine::WorldRect(*parts.scroll).y, bottom(title));
  EXPECT_FLOAT_EQ(bottom(*parts.scroll), pageRect.y + pageRect.h);

  // No wins are shown up to here, so the list began at the title. Once myWins is made active, a
  // frame has to pass before the list's top moves below it.
  auto& tile = BuildWinTile(*parts.myWinsRow, "5", theme, layout);
  tile.Title->SetText("Путёвка на море на двоих на четырнадцать дней с перелётом и проживанием");
  parts.myWins->SetActive(true);
  Frame();
  EXPECT_TRUE(Below(title, *parts.myWins));
  EXPECT_FLOAT_EQ(engine::WorldRect(*parts.scroll).y, bottom(*parts.myWins)) << "no gap and no overlap";
  EXPECT_FLOAT_EQ(bottom(*parts.scroll), pageRect.y + pageRect.h);
  EXPECT_FLOAT_EQ(engine::WorldRect(tile.GetNode()).w, layout.winTileWidth);
  EXPECT_TRUE(Inside(*tile.GetNode().Find("DeliveryBtn"), tile.GetNode()));
  EXPECT_TRUE(Below(tile.Title->GetNode(), *tile.GetNode().Find("DeliveryBtn")));

  // Hiding the block must give its space back, so the list's top has to follow the state of myWins
  // and not be set just once.
  parts.myWins->SetActive(false);
  Frame();
  EXPECT_FLOAT_EQ(engine::WorldRect(*parts.scroll).y, bottom(title));
}

TEST_F(WinnersPageTest, TheRequestGoesOutAsGetWithoutData) {
  // Load goes through the request path and Ok answers it with JSON text, where Reply would pass
  // the parsed object to Respond directly.
  winners->Load();
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::get_winners));
  EXPECT_TRUE(IsGet(i));
  EXPECT_TRUE(KeysOf(i).empty());
  Ok(i, WinnersReply(3).dump());
  EXPECT_EQ(winners->addeditems.size(), 3u);
}

}  // namespace
}  // namespace lumora::test
