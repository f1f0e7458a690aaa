// The play page's winners block: team winners by team, and whether the user's team won.
#include "plays/winners_block.h"

#include <gtest/gtest.h>

#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_context.h"
#include "tests/core/request_fixture.h"
#include "ui/builders.h"

namespace lumora::test {
namespace {

// A non-empty command_title makes this entry a team winner. It carries no prize or city, so its
// line ends after the id.
Json Team(const char* team, const char* id) {
  return Json{{"command_title", team}, {"user_fio", "Капитан"}, {"user_id", id}};
}
// The empty command_title is what marks a single winner, whose line adds the prize and the city in
// front of the id.
Json Single(const char* id) {
  return Json{{"command_title", ""},
              {"user_fio", "Анна"},
              {"user_id", id},
              {"prize_title", "Часы"},
              {"city", "Омск"}};
}

class WinnersBlockTest : public RequestFixture {
 protected:
  // The base set-up comes first because everything after it uses scene. Layout runs as a late hook
  // of the scene, so rectangles are current only once a frame has passed; the closing Frame()
  // gives the still empty block its first layout.
  void SetUp() override {
    RequestFixture::SetUp();
    engine::SetUiCanvasSize({720, 1280});
    scene->Root().Rect() = engine::RectTransform::Fill();
    scene->AddLateHook([this] { engine::UiLayout::Run(scene->Root()); });
    auto& list = scene->Root().CreateChild("Content");
    list.Rect() = ui::TopBar(0);
    // As the play page's list: it grows with its children.
    list.AddComponent<engine::VerticalLayoutGroup>().SetChildForceExpandHeight(false);
    list.AddComponent<engine::ContentSizeFitter>().SetVerticalFit(
        engine::ContentSizeFitter::FitMode::PreferredSize);
    block = &BuildPlayInfoWinnersBlock(list, theme);
    block->OnSizeChznged.Listen([this] { ++resized; });
    Frame();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (auto& l : block->lines) out.push_back(l.text->GetText());
    return out;
  }
  ui::Theme theme;
  PlayInfoWinnersBlock* block = nullptr;
  int resized = 0;
};

struct TeamCase {
  const char* name;
  Json winners;
  const char* owner;
  bool teamWin;
};

class TeamWinTest : public WinnersBlockTest, public ::testing::WithParamInterface<TeamCase> {};

TEST_P(TeamWinTest, TellsWhetherTheUsersTeamWon) {
  EXPECT_EQ(block->InitWinners(GetParam().winners, GetParam().owner), GetParam().teamWin);
}

// MyTeamCreator puts a single winner first, so the search must go past entry 0 to find the team of
// user 42. An empty owner matches no team, and the numeric id 42 equals the text "42".
INSTANTIATE_TEST_SUITE_P(
    Winners, TeamWinTest,
    ::testing::Values(TeamCase{"MyTeamCreator", Json::array({Single("3"), Team("Орлы", "42")}), "42", true},
                      TeamCase{"AnotherTeam", Json::array({Team("Орлы", "41")}), "42", false},
                      // A single winner who created the user's team is not a team win.
                      TeamCase{"SingleWinnerWithThatId", Json::array({Single("42")}), "42", false},
                      TeamCase{"NoTeamOfMine", Json::array({Team("Орлы", "42")}), "", false},
                      TeamCase{"NumericIds", Json::array({Json{{"command_title", "Орлы"}, {"user_id", 42}}}),
                               "42", true},
                      TeamCase{"NotAList", Json("x"), "42", false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(WinnersBlockTest, LinesShowTeamsByTeamAndSinglesWithPrizeAndCity) {
  // The bare 5 is not an object and is dropped: three entries give two lines, so lines[1] below is
  // winner 7.
  block->InitWinners(Json::array({Team("Орлы", "42"), Single("7"), 5}), "");
  EXPECT_EQ(Texts(),
            (std::vector<std::string>{"Команда: Орлы - Капитан <color=\"grey\"> (id: 42)</color>",
                                      "Анна\n<color=\"grey\">(приз: Часы, г. Омск, id: 7)</color>"}));
  std::vector<std::string> opened;
  block->OnOpenProfileEvent.Listen([&](const std::string& id) { opened.push_back(id); });
  block->lines[1].node->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(opened, std::vector<std::string>{"7"});
}

TEST_F(WinnersBlockTest, ANewListReplacesTheOldAndTheBlockGrowsAfterATenthOfASecond) {
  block->InitWinners(Json::array({Single("1")}), "");
  // Outlasts the tenth of a second that passes before the block takes its new height and reports
  // it.
  Wait(0.2);
  auto* element = block->GetNode().GetComponent<engine::LayoutElement>();
  const float one = element->PreferredHeight();
  EXPECT_EQ(resized, 1);
  block->InitWinners(Json::array({Single("1"), Single("2"), Single("3")}), "");
  EXPECT_EQ(block->lines.size(), 3u);
  // The lines are already replaced, yet the count still stands at the first list's event until the
  // delay runs out.
  EXPECT_EQ(resized, 1);
  Wait(0.2);
  EXPECT_EQ(resized, 2);
  EXPECT_GT(element->PreferredHeight(), one);
  // The preferred height has changed, but the node's rectangle follows only when the layout runs
  // in a frame.
  Frame();
  EXPECT_FLOAT_EQ(engine::WorldRect(block->GetNode()).h, element->PreferredHeight());
}

}  // namespace
}  // namespace lumora::test
