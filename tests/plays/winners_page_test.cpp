// The winners page: paging by pulls past the ends, line reuse, visibility and picture loading.
#include <gtest/gtest.h>

#include <numeric>

#include "engine/ui/label.h"
#include "engine/ui/selectable.h"
#include "tests/plays/winners_fixture.h"

namespace lumora::test {
namespace {

std::vector<int> Range(int from, int to) {
  std::vector<int> v(static_cast<size_t>(to - from));
  std::iota(v.begin(), v.end(), from);
  return v;
}

class WinnersPageTest : public WinnersFixture {};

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
  std::vector<WinnerLine*> kept;
  for (int k = 45; k < 50; ++k) kept.push_back(winners->winersIndexesByIndex.at(k));
  Pull(-0.05f);
  for (int k = 45; k < 50; ++k) EXPECT_EQ(winners->winersIndexesByIndex.at(k), kept[size_t(k - 45)]) << k;
  EXPECT_EQ(winners->winersIndexes.size(), 50u);
  EXPECT_EQ(winners->winersIndexesByIndex.count(44), 0u);
  Frame();  // the dropped lines are gone at the end of the frame
  std::vector<WinnerLine*> lines;
  parts.scroll->Find("Content")->GetComponentsInChildren(lines, true);
  EXPECT_EQ(lines.size(), 50u);
  // Its rows run down the container from the top.
  EXPECT_FLOAT_EQ(kept[0]->GetNode().Rect().anchoredPosition.y, 0);
  EXPECT_FLOAT_EQ(kept[4]->GetNode().Rect().anchoredPosition.y, 4 * 236);
  EXPECT_FLOAT_EQ(parts.scroll->Find("Content")->Rect().sizeDelta.y, 50 * 236);
}

TEST_F(WinnersPageTest, OnlyTheLinesOnScreenLoadTheirPictures) {
  Reply(WinnersReply(120));
  Wait(0.5);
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
  winners->StopLoad();
  WinnerLine* second = winners->winersIndexesByIndex.at(1);
  ASSERT_FALSE(second->Image->Enabled());
  winners->Refresh({0, 0.5f});  // half the list in one change
  EXPECT_GE(winners->curScrollSpeed, 10);
  EXPECT_FALSE(second->Image->Enabled());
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
  EXPECT_FALSE(winners->winersIndexesByIndex.at(16)->GetNode().ActiveSelf());
}

struct EmptyCase {
  const char* name;
  Json reply;
  bool empty;
};

class WinnersEmptyTest : public WinnersFixture, public ::testing::WithParamInterface<EmptyCase> {};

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
  entry["links"] = Json::array({Json{{"site", "VK"}, {"url", "https://vk.example/7"}},
                                Json{{"site", "Сайт"}, {"url", ""}}, 5});
  Json second = WinnerEntry(8, false);
  second["play_date"] = "abc";
  Reply(Json{{"winners", Json::array({entry, second})}});
  WinnerLine& line = *winners->winersIndexesByIndex.at(0);
  EXPECT_EQ(line.Name->GetText(), "Иванов 7 <color=\"grey\">(г. Казань)</color>");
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
  EXPECT_EQ(plain.Date->GetText(), "");
  EXPECT_FALSE(plain.bluredImage->GetNode().ActiveSelf());  // no photo to wait for
  EXPECT_EQ(plain.links->ChildCount(), 1u);
}

TEST_F(WinnersPageTest, ATapOnALineOpensTheProfileAndTheMessageButtonAddressesTheWinner) {
  Reply(WinnersReply(2));
  std::vector<std::string> profiles;
  winners->OnOpenProfileEvent.Listen([&](const std::string& id) { profiles.push_back(id); });
  std::vector<std::string> messages;
  WinnerLine::OpenSendMessage = [&](const std::string& id, const std::string& name, const std::string& text) {
    messages.push_back(id + "|" + name + "|" + text);
  };
  WinnerLine& line = *winners->winersIndexesByIndex.at(1);
  line.OnOpenProfile();
  line.SendMessageBtn->Press();
  WinnerLine::OpenSendMessage = nullptr;
  EXPECT_EQ(profiles, std::vector<std::string>{"1001"});
  EXPECT_EQ(messages, std::vector<std::string>{"1001|Иванов 1 <color=\"grey\">(г. Казань)</color>|"});
}

TEST_F(WinnersPageTest, TheRequestGoesOutAsGetWithoutData) {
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
