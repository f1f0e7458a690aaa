// What the play page lets the user do while a play loads and once it has finished, and what one
// play's reply leaves for the next: advert settings and the rules summary's lines.
#include <gtest/gtest.h>

#include "engine/ui/label.h"
#include "engine/ui/selectable.h"
#include "tests/plays/play_page_fixture.h"

namespace lumora::test {
namespace {

// Each test feeds the play page canned info replies through the fixture and reads back its
// buttons, blocks and advert settings. A test either opens a play in one step with Open, or sends
// RequestInfo itself and answers later, which lets it look at the page in between. Several tests
// open a second play on the same page, because what they check is whether state left by the first
// one leaks into the next. FinishedJoinTest reuses the helpers here and runs one body over play
// type and finished flag.
class PlayPageStateTest : public PlayPageFixture {
 protected:
  // Paths are relative to the scrolled content, so LoadingIndicator, which hangs directly under
  // the page, needs its own lookup. The result is null for a path that does not exist.
  engine::Node* At(const std::string& path) const { return page->GetNode().Find("Scroll/Content/" + path); }
  bool Visible(const std::string& path) const {
    engine::Node* n = At(path);
    // A missing node counts as hidden, just like an inactive one or one under an inactive parent.
    return n && n->ActiveInHierarchy();
  }
  engine::Button& RegisterBtn() const { return *At("Actions/RegisterBtn")->GetComponent<engine::Button>(); }
  bool IndicatorShown() const { return page->GetNode().Find("LoadingIndicator") != nullptr; }
};

TEST_F(PlayPageStateTest, NothingCanBeStartedWhileThePlayLoads) {
  request->RequestInfo("5");
  Frame();
  EXPECT_TRUE(IndicatorShown());
  EXPECT_FALSE(RegisterBtn().IsInteractable());
  EXPECT_FALSE(view->donateBlock->joinBtn->IsInteractable());
  EXPECT_FALSE(view->multiRegisterBlock->joinBtn->IsInteractable());
  // The info request is already in the list, so the press is measured against this count and not
  // against zero.
  const size_t sent = http.sent.size();
  RegisterBtn().onClick();  // a press that got through anyway starts nothing
  EXPECT_EQ(http.sent.size(), sent);
  EXPECT_TRUE(shell.popups.empty());

  Ok(Only(), Reply().dump());
  Wait(0.2);
  EXPECT_FALSE(IndicatorShown());
  EXPECT_TRUE(RegisterBtn().IsInteractable());
  EXPECT_EQ(outcomes, std::vector<std::string>{"Open"});
}

// A refused reload leaves the page on the play it shows, usable; a play that never loaded stays
// closed, since its buttons would act on the previous play's state.
TEST_F(PlayPageStateTest, AnErrorReopensOnlyAPlayThatHadLoaded) {
  Open(Reply());
  request->Reload();
  Error(Only(), 11);
  EXPECT_TRUE(RegisterBtn().IsInteractable());
  request->RequestInfo("6");
  Error(Only(), 11);
  EXPECT_FALSE(RegisterBtn().IsInteractable());
}

TEST_F(PlayPageStateTest, AdvertSettingsDoNotCarryOverToTheNextPlay) {
  Open(Reply({{"show_ads", "0"}, {"ad_video", "http://m/v.mp4"}, {"ad_video_min_view_time", "4"}}));
  EXPECT_EQ(advert->show_ads, "0");
  EXPECT_EQ(advert->ad_video, "http://m/v.mp4");
  // Erasing the keys makes them absent, which differs from sending them empty. The two strings
  // must fall back to "", while the minimum view time keeps the 4 of the first play.
  Json bare = Reply();
  bare.erase("show_ads");
  bare.erase("ad_video");
  Open(bare, "6");
  EXPECT_EQ(advert->show_ads, "");
  EXPECT_EQ(advert->ad_video, "");
  EXPECT_EQ(advert->ad_video_min_view_time, 4) << "absent: kept, as before";
}

// A donation hides these lines even though need_command is set. The second reply has no donation
// type, so each line has to be switched back on explicitly, or it would stay hidden from the play
// before.
TEST_F(PlayPageStateTest, TheRulesSummaryShowsItsLinesAgainAfterADonation) {
  Open(Reply({{"play_type", "donate"}, {"need_command", "1"}}));
  for (const char* line :
       {"RulesBlock/Players", "RulesBlock/Teams", "RulesBlock/Rounds", "RulesBlock/Winners"})
    EXPECT_FALSE(Visible(line)) << line;
  Open(Reply({{"need_command", "1"}, {"min_players", "2"}, {"max_players", "5"}}), "6");
  for (const char* line : {"RulesBlock/Players", "RulesBlock/Separator", "RulesBlock/Teams",
                           "RulesBlock/Rounds", "RulesBlock/Winners"})
    EXPECT_TRUE(Visible(line)) << line;
}

struct FinishedCase {
  const char* name;
  const char* playType;
  const char* finished;
  // Expected state of the join button. The block's Locked() must be its exact opposite.
  bool usable;
};

class FinishedJoinTest : public PlayPageStateTest, public ::testing::WithParamInterface<FinishedCase> {};

TEST_P(FinishedJoinTest, AFinishedPlayTakesNoMoreRegistrations) {
  const auto& c = GetParam();
  Open(Reply({{"play_type", c.playType},
              {"finished", c.finished},
              {"register_text", "Участвовать"},
              {"allow_register_after", "0"}}));
  // Each play type has its own block, and the other one's button says nothing about this play.
  ProgressBlock* block = std::string(c.playType) == "donate" ? view->donateBlock : view->multiRegisterBlock;
  EXPECT_EQ(block->joinBtn->IsInteractable(), c.usable);
  EXPECT_EQ(block->Locked(), !c.usable);
  // The reply gives a wait of "0", so a finished play must stay locked by its finished flag, not
  // by a countdown that could run out.
  Wait(2);  // no countdown opens it again
  EXPECT_EQ(block->joinBtn->IsInteractable(), c.usable);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FinishedJoinTest,
    ::testing::Values(FinishedCase{"FinishedDonation", "donate", "1", false},
                      FinishedCase{"FinishedMultiRegistration", "multi_register", "1", false},
                      FinishedCase{"RunningDonation", "donate", "0", true},
                      FinishedCase{"RunningMultiRegistration", "multi_register", "0", true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The same donation block serves both plays, so the lock set by the first reply has to be lifted
// by the second.
TEST_F(PlayPageStateTest, AReopenedRunningPlayAfterAFinishedOneCanBeJoined) {
  Open(Reply({{"play_type", "donate"}, {"finished", "1"}, {"register_text", "Участвовать"}}));
  Open(Reply({{"play_type", "donate"}, {"finished", "0"}, {"register_text", "Участвовать"}}), "6");
  EXPECT_TRUE(view->donateBlock->joinBtn->IsInteractable());
}

}  // namespace
}  // namespace lumora::test
