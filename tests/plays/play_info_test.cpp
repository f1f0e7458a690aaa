// The play page's info reply: the outcome it stands for, the state it leaves for the registration
// flow and the blocks it fills, including replies that lack keys or carry odd values.
#include <gtest/gtest.h>

#include "community/comments_page.h"
#include "engine/ui/label.h"
#include "plays/agreement_request.h"
#include "plays/partner_block_request.h"
#include "plays/play_rulles_ui.h"
#include "tests/plays/play_page_fixture.h"

namespace lumora::test {
namespace {

// Both helpers resolve paths below "Scroll/Content" of the page built by PlayPageFixture, so the
// tests name blocks relative to the scrolled column.
class PlayInfoTest : public PlayPageFixture {
 protected:
  // A missing node and a node without a Label both yield a marker that holds the path. A wrong
  // path therefore shows up in the failed comparison instead of as a null dereference.
  std::string TextAt(const std::string& path) const {
    engine::Node* n = page->GetNode().Find("Scroll/Content/" + path);
    auto* label = n ? n->GetComponent<engine::Label>() : nullptr;
    return label ? label->GetText() : "<no label " + path + ">";
  }
  // Asks for activity in the whole hierarchy, so a block under a hidden parent counts as hidden
  // too. A path that matches no node also gives false, so paths in negative checks must be spelled
  // exactly.
  bool Visible(const std::string& path) const {
    engine::Node* n = page->GetNode().Find("Scroll/Content/" + path);
    return n && n->ActiveInHierarchy();
  }
};

// One row of the outcome table: the default reply changed by extra, whether play 5 is already
// among the user's plays, and the one event name expected in outcomes.
struct OutcomeCase {
  const char* name;
  Json extra;  // keys over the default reply; "$past" / "$me" are replaced
  bool mine;
  const char* outcome;
};

// The table is built outside the fixture and has no access to its clock, so times and the user id
// are placeholders until the test runs. With now = 1000000, "$past" becomes "996400", one hour
// earlier, and "$me" becomes "77".
Json Resolve(Json v, int64_t now) {
  if (v.is_string() && v == "$past") return std::to_string(now - 3600);
  if (v.is_string() && v == "$me") return std::string(kMe);
  // Recursion reaches placeholders nested in lists and objects, such as the user_id inside
  // winners. It works on the by-value copy, so the shared table row stays unchanged.
  if (v.is_structured())
    for (auto& item : v) item = Resolve(item, now);
  return v;
}

class PlayOutcomeTest : public PlayInfoTest, public ::testing::WithParamInterface<OutcomeCase> {};

// The play goes into the cache before the reply arrives, because the outcome depends on it.
// Comparing the whole vector makes a second event fail as surely as a missing or wrong one.
TEST_P(PlayOutcomeTest, OneReplyRaisesExactlyItsOutcome) {
  const auto& c = GetParam();
  if (c.mine) MakeMine("5");
  Open(Reply(Resolve(c.extra, Now())));
  EXPECT_EQ(outcomes, std::vector<std::string>{c.outcome});
}

const Json kWinners = Json::array({Json{{"user_id", "$me"}, {"user_fio", "Я"}}});
// The only winner here is user 900, not the signed-in 77. The list thus serves both as a loss and,
// once command_creator_user_id is 900 and the team title matches, as a team win.
const Json kTeamWinners =
    Json::array({Json{{"user_id", "900"}, {"user_fio", "Капитан"}, {"command_title", "Орлы"}}});

// Several rows differ in one input to pin down which one decides. A past start gives Started to
// others, WaitForResults when the play is mine and Open for a donation; the same winners list
// gives Win or Finished depending on mine alone. The names become parts of gtest test names, so
// they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, PlayOutcomeTest,
    ::testing::Values(
        OutcomeCase{"OpenForRegistration", Json::object(), false, "Open"},
        OutcomeCase{"StartedSimplePlay", {{"start_date", "$past"}}, false, "Started"},
        OutcomeCase{
            "StartedDonationIsOpen", {{"start_date", "$past"}, {"play_type", "donate"}}, false, "Open"},
        OutcomeCase{"FinishedForOthers", {{"finished", "1"}}, false, "Finished"},
        OutcomeCase{"FinishedMultiRegistrationEvenIfMine",
                    {{"finished", "1"}, {"play_type", "multi_register"}},
                    true,
                    "Finished"},
        OutcomeCase{"MineOpenDonationIsOpen", {{"play_type", "donate"}}, true, "Open"},
        OutcomeCase{"WaitingForResults", Json::object(), true, "WaitForResults"},
        OutcomeCase{"WaitingAfterTheStart", {{"start_date", "$past"}}, true, "WaitForResults"},
        OutcomeCase{"Win", {{"finished", "1"}, {"winners", kWinners}}, true, "Win"},
        OutcomeCase{"WinnerWithoutBeingMineIsFinished",
                    {{"finished", "1"}, {"winners", kWinners}},
                    false,
                    "Finished"},
        OutcomeCase{"DeliveryOrdered",
                    {{"finished", "1"}, {"winners", kWinners}, {"delivery_ordered", "1"}},
                    true,
                    "DeliveryOrdered"},
        OutcomeCase{"TeamWin",
                    {{"finished", "1"},
                     {"winners", kTeamWinners},
                     {"command_creator_user_id", 900},
                     {"need_command", "1"},
                     {"command_title", "Орлы"}},
                    true,
                    "TeamWin"},
        OutcomeCase{
            "ConsolationPrize", {{"finished", "1"}, {"consolation_prize", "скидка"}}, true, "Consolation"},
        OutcomeCase{"Lose", {{"finished", "1"}, {"winners", kTeamWinners}}, true, "Lose"},
        OutcomeCase{"WinnersNotAListIsLose", {{"finished", "1"}, {"winners", "nobody"}}, true, "Lose"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(PlayInfoTest, AWinnerGetsTheDeliveryFormForThePlay) {
  std::string delivery;
  // The callback is provided before Open() because it is called while the reply is handled. It
  // captures a local by reference, so nothing may raise it after the test body ends.
  links->Keep(links->initDelivery.Provide([&](const std::string& id) { delivery = id; }));
  MakeMine("5");
  // The winner's id is the number 77 while the signed-in id is the string "77"; the two must still
  // match.
  Open(Reply({{"finished", "1"}, {"winners", Json::array({Json{{"user_id", 77}}})}}));
  EXPECT_EQ(outcomes, std::vector<std::string>{"Win"});
  EXPECT_EQ(delivery, "5");
}

TEST_F(PlayInfoTest, AConsolationPrizeTellsThePrizeAndThePromocodeAndBindsItsButtons) {
  MakeMine("5");
  Open(Reply({{"finished", "1"}, {"consolation_prize", "скидка 15%"}}));
  EXPECT_EQ(consolation, "Поздравляем, Вы выиграли утешительный приз: скидка 15%.");

  outcomes.clear();
  // The second reply adds a promocode and a link on the same page, so the sentence grows by the
  // code and both buttons get something to act on.
  Open(Reply({{"finished", "1"},
              {"consolation_prize", "скидка 15%"},
              {"promocode", "COFFEE15"},
              {"url", "https://shop/coffee"},
              {"url_text", "Забрать"}}));
  EXPECT_EQ(consolation, "Поздравляем, Вы выиграли утешительный приз: скидка 15%. Промокод: <b>COFFEE15</b>");
  view->promocodeBtn->Press();
  // The text arrives through the clipboard hook that the fixture sets on the event system.
  EXPECT_EQ(clipboard, "COFFEE15");
  EXPECT_EQ(LastPopup().title, "COFFEE15");
  EXPECT_EQ(LastPopup().infoText, "Промокод скопирован в буфер обмена");
  EXPECT_EQ(TextAt("Actions/PrizeBtn/Text"), "Забрать");
  view->prizeBtn->Press();
  // Two replies bound the buttons twice; each still acts once.
  EXPECT_EQ(opened, std::vector<std::string>{"https://shop/coffee"});
  EXPECT_EQ(shell.popups.size(), 1u);
}

TEST_F(PlayInfoTest, TwoReloadsLeaveTheOnlineViewersButtonOpeningItsAddressOnce) {
  Open(Reply({{"url_online_viewers", "https://live/1"}}));
  Open(Reply({{"url_online_viewers", "https://live/1"}}));
  ASSERT_TRUE(Visible("Actions/OnlineViewersBtn"));
  view->onlineViewersBtn->Press();
  EXPECT_EQ(opened, std::vector<std::string>{"https://live/1"});
  // The default reply has no url_online_viewers. Since the page is reused, the button shown for
  // the earlier reply has to be hidden again.
  Open(Reply());
  EXPECT_FALSE(Visible("Actions/OnlineViewersBtn"));
}

TEST_F(PlayInfoTest, AReplyWithOnlyATitleShowsThePlayWithoutTheOptionalBlocks) {
  // The bare object is passed instead of Reply(), which would fill in the default keys. Even
  // start_date and finished are absent, and the play still counts as open.
  Open(Json{{"title", "Только название"}});
  EXPECT_EQ(TextAt("InfoTitle"), "Только название");
  EXPECT_EQ(outcomes, std::vector<std::string>{"Open"});
  for (const char* block : {"InstaBlock", "WinnersBlock", "DonateBlock", "MultiRegisterBlock", "TeamBlock",
                            "RegistredCodeBlock", "Actions/OnlineViewersBtn", "RulesBlock/RulesLinkBtn"})
    EXPECT_FALSE(Visible(block)) << block;
  EXPECT_TRUE(Visible("Actions/RegisterBtn"));
  EXPECT_EQ(request->needCoins, 0);
  // An absent view time falls back to 15, unlike one that is present but not a number, which is
  // read as 0 in the next test.
  EXPECT_EQ(advert->ad_video_min_view_time, 15);
  EXPECT_FALSE(request->isInstaPlay);
  EXPECT_TRUE(quiz->questions.empty());
}

TEST_F(PlayInfoTest, OddValuesAreReadAsTheirDefaults) {
  // Each value has the wrong type: text where a number is expected, text instead of a list of
  // questions, and a number instead of a list of links.
  Open(Reply(
      {{"need_coins", "abc"}, {"ad_video_min_view_time", "abc"}, {"quiz_questions", "none"}, {"insta", 5}}));
  EXPECT_EQ(request->needCoins, 0);
  EXPECT_EQ(advert->ad_video_min_view_time, 0);
  EXPECT_TRUE(quiz->questions.empty());
  EXPECT_FALSE(request->isInstaPlay);
  // Real JSON numbers must work as well as numeric strings. show_ads is kept as text, so the
  // number 0 becomes "0".
  Open(Reply({{"need_coins", 40}, {"ad_video_min_view_time", 7}, {"show_ads", 0}}));
  EXPECT_EQ(request->needCoins, 40);
  EXPECT_EQ(advert->ad_video_min_view_time, 7);
  EXPECT_EQ(advert->show_ads, "0");
}

TEST_F(PlayInfoTest, TheDateLineGoesOnlyUnderAPlayWithoutProgressBar) {
  const int64_t start = 1'800'000'000;  // 2027-01-15 08:00 UTC
  // Without show_progress the play counts as having a progress bar, so the description stays alone
  // even though a start date is given.
  Open(Reply({{"start_date", std::to_string(start)}}));
  EXPECT_EQ(TextAt("InfoDesc"), "Описание");
  Open(Reply({{"start_date", std::to_string(start)}, {"show_progress", "0"}}));
  // The start is 08:00 UTC and the line says 11:00, so dates are shown at UTC+3. The countdown is
  // taken from GetTimeToStart() itself, which keeps the expectation independent of the current
  // clock.
  EXPECT_EQ(TextAt("InfoDesc"),
            "Описание\nДата: 15.01.2027 11:00\n" + GetPlayInfoRequest::GetTimeToStart(std::to_string(start)));
  // A donation gets no date line even with the progress bar switched off.
  Open(Reply({{"start_date", std::to_string(start)}, {"show_progress", "0"}, {"play_type", "donate"}}));
  EXPECT_EQ(TextAt("InfoDesc"), "Описание");
}

TEST_F(PlayInfoTest, ATeamPlaysShareTitleCarriesTheTeamCode) {
  Open(Reply({{"need_command", "1"}, {"command_title", "Орлы"}, {"share_title", "Выиграй!"}}));
  EXPECT_EQ(request->share_title, "Код команды: \"Орлы\". Выиграй!");
  // A team play without a team title keeps the plain share title. command_title must be emptied
  // too, or the team of the previous reply would stay on the request.
  Open(Reply({{"need_command", "1"}, {"share_title", "Выиграй!"}}));
  EXPECT_EQ(request->share_title, "Выиграй!");
  EXPECT_EQ(request->command_title, "");
  std::vector<std::string> shared;
  links->Keep(links->sharePlay.Provide(
      [&](const std::string& id, const std::string& title, const std::string& desc, const std::string& code) {
        shared = {id, title, desc, code};
      }));
  Open(Reply(
      {{"need_command", "1"}, {"command_title", "Орлы"}, {"share_title", "T"}, {"share_description", "D"}}));
  // Share() passes on what the last reply left in the request: the play id, the title already
  // prefixed with the team code, the description and the bare team code.
  request->Share();
  EXPECT_EQ(shared, (std::vector<std::string>{"5", "Код команды: \"Орлы\". T", "D", "Орлы"}));
}

TEST_F(PlayInfoTest, HintsFollowThePlayAndTheUser) {
  Open(Reply());
  EXPECT_EQ(hints, std::vector<std::string>{"play"});
  // The fixture only appends to hints, so each step clears the list to see its own hints alone.
  hints.clear();
  // The play stays in the cache for the rest of the test, so the donation reply below is also
  // handled as one of the user's plays.
  MakeMine("5");
  Open(Reply({{"play_type", "multi_register"}}));
  EXPECT_EQ(hints, (std::vector<std::string>{"rules", "progress_play"}));
  hints.clear();
  Open(Reply({{"play_type", "donate"}}));
  EXPECT_EQ(hints, (std::vector<std::string>{"rules", "donation_play"}));
}

// The offset is added to the clock when the test runs, so the rows hold for whatever time the
// clock shows.
struct CountdownCase {
  const char* name;
  int64_t seconds;  // from now
  const char* text;
};

class TimeToStartTest : public PlayInfoTest, public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(TimeToStartTest, CountsDownInTheCardsSteps) {
  EXPECT_EQ(GetPlayInfoRequest::GetTimeToStart(std::to_string(Now() + GetParam().seconds)), GetParam().text);
}

// The text names the two largest units and drops the rest. 5 * 3600 + 7 * 60 + 5 is 18425 s: 5
// whole hours leave 425 s, which is 7 minutes. The spare 5 seconds keep a row off the exact
// boundary between two minutes. A start in the past gives an empty string, and the double space in
// the hours row is part of the expected text.
INSTANTIATE_TEST_SUITE_P(
    Steps, TimeToStartTest,
    ::testing::Values(CountdownCase{"Past", -10, ""},
                      CountdownCase{"UnderAMinute", 30, "Осталось меньше минуты"},
                      CountdownCase{"Minutes", 45 * 60 + 5, "Осталось 45 мин."},
                      CountdownCase{"HoursAndMinutes", 5 * 3600 + 7 * 60 + 5, "Осталось  5 ч. 7 мин."},
                      CountdownCase{"DaysAndHours", 2 * 86400 + 3 * 3600 + 5, "Осталось 2 д. 3 ч."}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(PlayInfoTest, TheRulesSummaryTellsTeamsAndHidesWhatADonationLacks) {
  // Player limits come as strings and team limits as numbers; both must print the same way.
  Open(Reply({{"need_command", "1"},
              {"min_players", "2"},
              {"max_players", "5"},
              {"min_commands", 3},
              {"max_commands", 9},
              {"rounds_count", "1"},
              {"winners_count", "2"},
              {"start_date", "1800000000"}}));
  EXPECT_EQ(TextAt("RulesBlock/Players"), "Количество участников в команде: 2 - 5");
  EXPECT_EQ(TextAt("RulesBlock/Teams"), "Количество команд: 3 - 9");
  EXPECT_TRUE(Visible("RulesBlock/Teams"));
  EXPECT_EQ(TextAt("RulesBlock/Rounds"), "Количество туров: 1");
  EXPECT_EQ(TextAt("RulesBlock/Winners"), "Количество победителей: 2");
  EXPECT_EQ(TextAt("RulesBlock/StartDate"), "15.01.2027 11:00:00");

  // Without need_command the players line drops the words about a team, and the teams row
  // disappears together with its separator.
  Open(Reply({{"min_players", "1"}, {"max_players", "100"}}));
  EXPECT_EQ(TextAt("RulesBlock/Players"), "Количество участников: 1 - 100");
  EXPECT_FALSE(Visible("RulesBlock/Teams"));
  EXPECT_FALSE(Visible("RulesBlock/Separator"));

  // A donation with progress bar: no start date and only the rules.
  Open(Reply({{"play_type", "donate"}}));
  // Reply() still carries a start date one day ahead, so this row is not hidden for want of a
  // date.
  EXPECT_FALSE(Visible("RulesBlock/StartDate"));
  EXPECT_FALSE(Visible("RulesBlock/Players"));
  EXPECT_FALSE(Visible("RulesBlock/Winners"));
}

TEST_F(PlayInfoTest, ThePartnerIsCutToItsLengthAndOpensItsPage) {
  std::string partnerOpened;
  links->Keep(links->openPartner.Provide([&](const std::string& id) { partnerOpened = id; }));
  std::vector<Json> added;
  links->Keep(links->addPartner.Provide([&](const Json& p) { added.push_back(p); }));
  // At 100 characters the description exceeds the 75 that the block shows, so the cut and the
  // trailing dots both become visible.
  const std::string longText(100, 'x');
  // partner_id is a number and the partner's own id a string, yet they must count as the same
  // partner. The gallery mixes a file name with a number to check that entries are turned into
  // text.
  Open(Reply({{"partner_id", 3},
              {"partner",
               {{"id", "3"},
                {"title", "ТехноМир"},
                {"description", longText},
                {"image", ""},
                {"gallery", Json::array({"a.jpg", 5})}}}}));
  EXPECT_EQ(TextAt("PartnerBlock/InfoText"), "<size=75><b>ТехноМир</b></size> - " + std::string(75, 'x') +
                                                 "... \n<color=\"#652D90\">Подробнее...</color>");
  ASSERT_EQ(added.size(), 1u);
  // The main image comes first and the gallery follows in order. The empty image keeps its place
  // rather than being skipped, and the number 5 becomes "5".
  EXPECT_EQ(added[0]["images"], Json::array({"", "a.jpg", "5"}));
  view->partnerBlock->OnOpenDiscount();
  EXPECT_EQ(partnerOpened, "3");
  // A partner of another id is kept but not shown.
  Open(Reply({{"partner_id", "4"}, {"partner", {{"id", "3"}, {"title", "Другой"}}}}));
  EXPECT_EQ(TextAt("PartnerBlock/InfoText").find("Другой"), std::string::npos);
}

TEST_F(PlayInfoTest, TheSloganButtonOpensTheDiscountLinkOnce) {
  Open(Reply(
      {{"ad_slogan_link", "https://partner"}, {"ad_slogan_button", "В магазин"}, {"ad_slogan", "Скидки"}}));
  // This reply has no ad_slogan_button, so the caption set by the first one remains. It also binds
  // the button a second time, while one press must still open one address.
  Open(Reply({{"ad_slogan_link", "https://partner"}, {"ad_slogan", "Скидки"}}));
  EXPECT_EQ(TextAt("PartnerBlock/AdLinkBtn/Text"), "В магазин");
  EXPECT_EQ(TextAt("PartnerBlock/Slogan"), "Скидки");
  view->sloganBtn->Press();
  EXPECT_EQ(opened, std::vector<std::string>{"https://partner"});
}

TEST_F(PlayInfoTest, ThePartnersLinkButtonShowsOnlyWhileThePlayHasALink) {
  Open(Reply());
  EXPECT_FALSE(Visible("PartnerBlock/AdLinkBtn"));
  Open(Reply({{"ad_slogan_link", "https://partner"}}));
  EXPECT_TRUE(Visible("PartnerBlock/AdLinkBtn"));
  // The next play without a link neither shows the button nor opens the previous link.
  Open(Reply());
  EXPECT_FALSE(Visible("PartnerBlock/AdLinkBtn"));
  // The handler is triggered directly although the button is hidden, which would reveal an address
  // left over from the second reply.
  view->sloganBtn->Press();
  EXPECT_TRUE(opened.empty());
}

// Every block of the column below the one before it, every text as tall as its lines, however
// long the texts are.
TEST_F(PlayInfoTest, LongTextsPushWhatFollowsDownAndTheShareRowSplitsItsWidth) {
  std::string longText;
  // Forty repeats make each text wrap over many lines, which is what pushes the blocks below it
  // down.
  for (int i = 0; i < 40; ++i) longText += "Очень длинный текст, который занимает много строк. ";
  Open(Reply({{"title", longText},
              {"description", longText},
              {"rules", longText},
              {"rules_link", "https://r"},
              {"insta", Json::array({"https://instagram.com/a"})}}));
  // The fixture runs the layout from a late hook of the scene, so rectangles are read only after
  // one more frame.
  Frame();
  // A std::function is needed because the lambda calls itself. It descends only into children that
  // have a vertical layout group, since the children of other nodes need not be stacked.
  std::function<void(engine::Node&)> check = [&](engine::Node& column) {
    // Starts far above the page so that the first block passes. Y grows downwards, with half a
    // unit of tolerance: after a block ending at 150, the next may begin at 149.6 but not at
    // 149.4.
    float bottom = -1e9f;
    for (auto& child : column.Children()) {
      if (!child->ActiveSelf()) continue;
      const engine::Rect r = engine::WorldRect(*child);
      EXPECT_GE(r.y + 0.5f, bottom) << child->Path() << " overlaps the block above";
      bottom = r.y + r.h;
      if (auto* label = child->GetComponent<engine::Label>()) {
        // The needed height is measured at the width the label really got, because wrapping
        // depends on it.
        EXPECT_GE(r.h + 0.5f, label->PreferredHeight(r.w)) << child->Path() << " is cut";
      }
      if (child->GetComponent<engine::VerticalLayoutGroup>()) check(*child);
    }
  };
  engine::Node& content = *page->GetNode().Find("Scroll/Content");
  check(content);
  // Proves that the description really spans many lines; otherwise the checks above could pass on
  // text that never wrapped.
  EXPECT_GT(engine::WorldRect(*content.Find("InfoDesc")).h, 10 * theme.bodySize);

  const engine::Rect share = engine::WorldRect(*content.Find("Actions/ShareRow/ShareBtn"));
  const engine::Rect comments = engine::WorldRect(*content.Find("Actions/ShareRow/CommentsBtn"));
  const engine::Rect actions = engine::WorldRect(*content.Find("Actions"));
  // Both buttons have equal width, do not overlap, and together with the gap between them span the
  // whole Actions block, each within one unit.
  EXPECT_NEAR(share.w, comments.w, 1);
  EXPECT_LE(share.x + share.w, comments.x);
  EXPECT_NEAR(comments.x + comments.w - share.x, actions.w, 1);
}

TEST_F(PlayInfoTest, AnotherPlayOrAReplyOfAnotherOperationIsHandledByItsOperation) {
  Open(Reply({{"title", "Первая"}}));
  // Open() would answer at once. Here the request stays in flight, so that its data and the
  // unchanged page can be checked before the reply.
  request->RequestInfo("6");
  size_t info = Only();
  EXPECT_EQ(DataOf(info), (std::vector<std::pair<std::string, std::string>>{{"id", "6"}}));
  EXPECT_TRUE(IsGet(info));
  // Until the reply the page shows the previous play.
  EXPECT_EQ(TextAt("InfoTitle"), "Первая");
  Ok(info, Reply({{"title", "Вторая"}}).dump());
  EXPECT_EQ(TextAt("InfoTitle"), "Вторая");
  EXPECT_EQ(request->ID, "6");
  EXPECT_EQ(request->playId, "6");
}

TEST_F(PlayInfoTest, AnUnfinishedSignUpRemembersThePlayAndSendsNothing) {
  // The flag is static; SetUp() sets it back to true for the next test of this fixture.
  Server::SetIsUserHasFullyRegidtred(false);
  Open(Reply());
  request->CheckInstagramAndTryRegister();
  EXPECT_EQ(GetPlayInfoRequest::waitingForOpenPlayID, "5");
  EXPECT_TRUE(SentOf(OpCode::register_to_play).empty());
}

TEST_F(PlayInfoTest, TheInfoReplyFetchesThePlaysCommentsAndKeepsTheCommentToJumpTo) {
  auto& comments = page->GetNode().AddComponent<CommentsPageController>("play");
  comments.needPreloder = false;
  request->comments = &comments;
  request->RequestInfo("5");
  // The comment id is set while the info request is in flight; the reply then hands it to the
  // comments page.
  request->SetCommentId("42");
  Ok(Only(), Reply().dump());
  size_t fetch = Only();
  EXPECT_EQ(Wire(fetch), OpCodeIndex(OpCode::get_play_comments));
  EXPECT_EQ(DataValue(fetch, "play_id"), "5");
  EXPECT_EQ(comments.AnswerCommentId(), "42");
  // The id is dropped from the request within this time, so that it serves for one jump only.
  Wait(0.2);
  EXPECT_EQ(request->currentCommentId, "");
  // The next play starts at the top again.
  Ok(fetch, R"({"comments":[]})");
  request->RequestInfo("6");
  Ok(Only(), Reply().dump());
  EXPECT_EQ(comments.AnswerCommentId(), "");
}

TEST_F(PlayInfoTest, TheAgreementButtonAsksForItsAddressOnceAndThenOpensIt) {
  // The address is static and PlayPageFixture does not reset it, so the test clears it at both
  // ends to depend on no other test and affect none.
  GetAgreementListRequest::user_agreement_url.clear();
  GetAgreementListRequest& agreement = *parts.agreement;
  // The second call comes while the first request is still in flight. It must not send another,
  // which Only() verifies.
  agreement.GetLink();
  agreement.GetLink();
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::get_aboout));
  EXPECT_FALSE(IsGet(i));
  Ok(i, R"({"user_agreement_url":"https://lumora.example/agreement"})");
  // Two presses open the address twice, not four times: the two GetLink() calls must not leave two
  // handlers on the button.
  agreement.agreementBtn->Press();
  agreement.agreementBtn->Press();
  EXPECT_EQ(opened, (std::vector<std::string>{"https://lumora.example/agreement",
                                              "https://lumora.example/agreement"}));
  // Once known, a new page binds it without asking.
  agreement.GetLink();
  EXPECT_TRUE(Pending().empty());
  GetAgreementListRequest::user_agreement_url.clear();
}

TEST_F(PlayInfoTest, TheAgreementButtonStaysHiddenUntilItsAddressIsKnown) {
  GetAgreementListRequest::user_agreement_url.clear();
  EXPECT_FALSE(Visible("AgreementBtn"));
  parts.agreement->GetLink();
  // A reply that lacks user_agreement_url leaves the button hidden.
  Ok(Only(), R"({"ad_priority":{}})");
  EXPECT_FALSE(Visible("AgreementBtn"));
  // Setting the static directly stands for an address learnt earlier, so GetLink() shows the
  // button without a reply.
  GetAgreementListRequest::user_agreement_url = "https://lumora.example/agreement";
  parts.agreement->GetLink();
  EXPECT_TRUE(Visible("AgreementBtn"));
  GetAgreementListRequest::user_agreement_url.clear();
}

}  // namespace
}  // namespace lumora::test
