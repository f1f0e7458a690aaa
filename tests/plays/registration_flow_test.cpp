// The registration flow on the play page: every step that goes on or stops, what it finally
// sends, the registration reply with the holders, and opting out.
#include <gtest/gtest.h>

#include "core/uri.h"
#include "engine/ui/label.h"
#include "tests/plays/play_page_fixture.h"

namespace lumora::test {
namespace {

// Each test opens a play, enters the flow with Press and then looks for the one visible result: a
// registration sent, a popup, an advert, or nothing. Steps that are not under test are switched
// off in the setup, mostly by making the user premium so that no advert comes between. Tests of
// the reply go on by answering the sent request through its index, which Registrations or
// RegisterNow supplies. They then check the page, the catalogue record, the user's own plays and
// the balance, since one reply touches all of them. The parameterised fixtures run a single step
// over a table of inputs.
class RegistrationTest : public PlayPageFixture {
 protected:
  // Enters the flow at the request and not through the button, so a press can be tried even while
  // the button is disabled.
  void Press() {
    request->CheckInstagramAndTryRegister();
    Frame();
  }
  std::vector<size_t> Registrations() const { return SentOf(OpCode::register_to_play); }
  bool RegisterUsable() const { return registration->registerBtn->Interactable(); }
  // Registers through a premium user, so no advert comes between.
  size_t RegisterNow(const Json& info) {
    Premium(true, false);
    Open(info);
    Press();
    auto sent = Registrations();
    EXPECT_EQ(sent.size(), 1u);
    // A function that returns a value cannot use ASSERT, so a missing registration is recorded as
    // a failure and the index falls back to 0 instead of calling back() on an empty vector.
    return sent.empty() ? 0 : sent.back();
  }
  // Searches from the scene root, so paths must start with the page or popup name.
  bool Shown(const std::string& path) const {
    engine::Node* n = scene->Root().Find(path);
    return n && n->ActiveInHierarchy();
  }
};

// --- Adverts ---

struct AdCase {
  const char* name;
  // Either flag alone is enough to skip adverts. The test sets up a premium status if one of them
  // is true and then expects no ad unit to exist.
  bool premium, freeRegs;
  const char* showAds;
  const char* video;
  FakeAdNetwork::Fill fill;
  FakeAdNetwork::Outcome outcome;
  const char* expect;  // "register", "media", "network" or "error"
};

class AdvertStepTest : public RegistrationTest, public ::testing::WithParamInterface<AdCase> {};

// All three outcomes are checked in every case, so "register" also proves that no advert appeared,
// and "error" that nothing was sent or shown except the popup.
TEST_P(AdvertStepTest, PaysWithTheRightAdvertOrNone) {
  const auto& c = GetParam();
  network.fill = c.fill;
  network.outcome = c.outcome;
  if (c.premium || c.freeRegs) Premium(c.premium, c.freeRegs);
  Open(Reply({{"show_ads", c.showAds}, {"ad_video", c.video}, {"ad_video_min_view_time", "4"}}));
  Press();
  const std::string expect = c.expect;
  EXPECT_EQ(Registrations().size(), expect == "register" ? 1u : 0u);
  EXPECT_EQ(MediaShown(), expect == "media");
  EXPECT_EQ(network.OnScreen() != nullptr, expect == "network");
  if (c.premium || c.freeRegs) {
    // Stronger than nothing being on screen: for these users no unit may even be created in the
    // network.
    EXPECT_TRUE(network.units.empty());
  }
  if (expect == "media") {
    // The view time arrives as the string "4" and must reach the player as the number 4.
    EXPECT_EQ(Media().Data().url, std::vector<std::string>{c.video});
    EXPECT_EQ(Media().Data().rewardTime, 4.0f);
  }
  if (expect == "error") {
    ASSERT_FALSE(shell.popups.empty());
    EXPECT_EQ(LastPopup().infoText, "Зарегистрироваться не удалось, пожалуйста, повторите попытку позже");
  } else {
    EXPECT_TRUE(shell.popups.empty());
  }
}

using Fill = FakeAdNetwork::Fill;
using Outcome = FakeAdNetwork::Outcome;

// The cases follow the order of choice. With show_ads "0" the own video plays although the network
// has an advert loaded. With "1" the network comes first, and the own video steps in both when
// nothing was filled and when a loaded advert fails to show. Without a video there is nothing to
// fall back to, and the user gets the error popup.
INSTANTIATE_TEST_SUITE_P(
    Adverts, AdvertStepTest,
    ::testing::Values(AdCase{"PremiumNeverSeesAnAdvert", true, false, "1", "http://m/v.mp4", Fill::Loaded,
                             Outcome::Reward, "register"},
                      AdCase{"FreeRegistrationsSkipTheOwnVideo", false, true, "0", "http://m/v.mp4",
                             Fill::Loaded, Outcome::Reward, "register"},
                      AdCase{"ShowAdsZeroPlaysTheOwnVideoNeverTheNetwork", false, false, "0",
                             "http://m/v.mp4", Fill::Loaded, Outcome::Reward, "media"},
                      AdCase{"ShowAdsOneAsksTheNetworkFirst", false, false, "1", "http://m/v.mp4",
                             Fill::Loaded, Outcome::Reward, "network"},
                      AdCase{"NetworkNotReadyFallsBackToTheOwnVideo", false, false, "1", "http://m/v.mp4",
                             Fill::NoFill, Outcome::Reward, "media"},
                      AdCase{"NetworkFailingToShowFallsBackToTheOwnVideo", false, false, "1",
                             "http://m/v.mp4", Fill::Loaded, Outcome::FailToShow, "media"},
                      AdCase{"NoNetworkAndNoVideoIsRefused", false, false, "1", "", Fill::NoFill,
                             Outcome::Reward, "error"},
                      AdCase{"ShowAdsZeroWithoutVideoAndNoNetworkIsRefused", false, false, "0", "",
                             Fill::LoadError, Outcome::Reward, "error"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The outcome set on the fake network is delivered by FinishShow. Closing early must also leave
// the button usable, because the second half of the test starts the same flow again on the same
// play.
TEST_F(RegistrationTest, AnAdvertWatchedToItsRewardRegistersOneClosedEarlyEndsSilently) {
  network.outcome = Outcome::ClosedEarly;
  Open(Reply({{"show_ads", "1"}}));
  Press();
  network.FinishShow();
  Frame();
  EXPECT_TRUE(Registrations().empty());
  EXPECT_TRUE(shell.popups.empty());
  EXPECT_TRUE(RegisterUsable());

  network.outcome = Outcome::Reward;
  Press();
  network.FinishShow();
  Frame();
  EXPECT_EQ(Registrations().size(), 1u);
}

// With a minimum of 3 seconds, closing after 1 sends nothing and shows no message, while closing
// after 5 registers. The second press must open the video afresh after the first attempt was given
// up.
TEST_F(RegistrationTest, TheOwnVideoCountsOnlyAfterItsMinimumViewTime) {
  Open(Reply({{"show_ads", "0"}, {"ad_video", "http://m/v.mp4"}, {"ad_video_min_view_time", "3"}}));
  Press();
  ASSERT_TRUE(MediaShown());
  Wait(1);
  Media().ClickClose();
  Frame();
  EXPECT_TRUE(Registrations().empty());
  EXPECT_TRUE(shell.popups.empty());

  Press();
  ASSERT_TRUE(MediaShown());
  Wait(5);
  Media().ClickClose();
  Frame();
  EXPECT_EQ(Registrations().size(), 1u);
}

// --- Cost ---

struct CostCase {
  const char* name;
  int balance;
  bool refused;
};

class CostStepTest : public RegistrationTest, public ::testing::WithParamInterface<CostCase> {};

// The cost is 100. A balance of 99 is refused, while exactly 100 is enough and leads to the
// confirmation, as does 250. In both branches nothing may be sent before the user has answered the
// popup.
TEST_P(CostStepTest, RefusesOrConfirmsTheCost) {
  // Premium keeps adverts out of the way, so the single popup expected below can be the cost popup
  // alone.
  Premium(true, false);
  UserData::SetUserBalance(GetParam().balance);
  Open(Reply({{"need_coins", "100"}}));
  Press();
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_TRUE(Registrations().empty());
  if (GetParam().refused) {
    EXPECT_EQ(LastPopup().title, "Недостаточно монет");
    EXPECT_EQ(LastPopup().infoText,
              "У Вас не хватает монет для участия в этом конкурсе. Необходимо монет: 100. Текущий баланс: " +
                  std::to_string(GetParam().balance));
    EXPECT_EQ(LastPopup().size, 1000);
    EXPECT_FALSE(LastPopup().TwoButtons);
    // A refusal offers nothing to confirm, so the case ends here.
    return;
  }
  EXPECT_EQ(LastPopup().title, "Важная информация");
  EXPECT_EQ(LastPopup().infoText,
            "Стоимость участия 100 монет. Монеты будут списаны с вашего баланса после регистрации.");
  EXPECT_TRUE(LastPopup().TwoButtons);
  EXPECT_EQ(LastPopup().MainBtnTitle, "Продолжить");
  EXPECT_EQ(LastPopup().SecondBtnTitle, "Отмена");
  Confirm();
  EXPECT_EQ(Registrations().size(), 1u);
  // The balance changes only by the back end's reply.
  EXPECT_EQ(UserData::UserBalance(), GetParam().balance);
}

INSTANTIATE_TEST_SUITE_P(Balances, CostStepTest,
                         ::testing::Values(CostCase{"BelowTheCost", 99, true},
                                           CostCase{"EqualToTheCost", 100, false},
                                           CostCase{"AboveTheCost", 250, false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(RegistrationTest, CancellingTheCostSendsNothing) {
  Premium(true, false);
  Open(Reply({{"need_coins", "10"}}));
  Press();
  ASSERT_EQ(shell.popups.size(), 1u);
  // The left callback belongs to the cancel button and may be unset, hence the test before the
  // call.
  if (auto left = LastPopup().CallbackLeft) left();
  Frame();
  EXPECT_TRUE(Registrations().empty());
}

// The user is not premium and the play has a cost, yet neither an advert error nor the cost popup
// appears: this check comes before both. The play's id is kept in waitingForOpenPlayID.
TEST_F(RegistrationTest, AnUnfinishedSignUpStopsBeforeTheCost) {
  Server::SetIsUserHasFullyRegidtred(false);
  Open(Reply({{"need_coins", "10"}}));
  Press();
  EXPECT_EQ(GetPlayInfoRequest::waitingForOpenPlayID, "5");
  EXPECT_TRUE(shell.popups.empty());
  EXPECT_TRUE(Registrations().empty());
}

// --- Instagram ---

TEST_F(RegistrationTest, AnInstagramPlayAsksForTheAccountFirst) {
  Premium(true, false);
  Open(Reply({{"insta", Json::array({"https://instagram.com/a", "https://instagram.com/b"})},
              {"user_instagram", "me.insta"}}));
  // Stops here if the play was not recognised, since no Instagram popup would open and the checks
  // below would fail for the wrong reason.
  ASSERT_TRUE(request->isInstaPlay);
  Press();
  auto* popup = InstagramPopupController::Instance();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->IsShown());
  EXPECT_EQ(popup->input->GetText(), "me.insta");
  EXPECT_EQ(popup->instaBlock->items.size(), 2u);
  EXPECT_TRUE(Registrations().empty());

  // An empty account closes the popup as well as warning about it. The flow has ended by then,
  // which is why the next attempt has to begin with a new Press.
  popup->input->SetText("");
  popup->Send();
  EXPECT_FALSE(popup->IsShown());
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(LastPopup().title, "Внимание!");
  EXPECT_EQ(LastPopup().infoText, "Поле Instagram аккаунт должно быть заполнено");
  EXPECT_TRUE(Registrations().empty());

  Press();
  popup->input->SetText("new.account");
  popup->Send();
  Frame();
  auto sent = Registrations();
  ASSERT_EQ(sent.size(), 1u);
  // The account typed in the popup is sent, not the one that came with the info reply.
  EXPECT_EQ(DataValue(sent[0], "instagram"), "new.account");
}

TEST_F(RegistrationTest, CancellingTheInstagramPopupRestoresTheAccount) {
  Open(Reply({{"insta", Json::array({"https://instagram.com/a"})}, {"user_instagram", "me.insta"}}));
  Press();
  auto* popup = InstagramPopupController::Instance();
  popup->input->SetText("typo");
  // Typing in the popup is mirrored at once into the page's own field. Cancelling therefore has to
  // restore both fields, or the typo would go out with a later registration.
  EXPECT_EQ(registration->instagramInput->GetText(), "typo");
  popup->CancelMessage();
  EXPECT_FALSE(popup->IsShown());
  EXPECT_EQ(popup->input->GetText(), "me.insta");
  EXPECT_EQ(registration->instagramInput->GetText(), "me.insta");
}

// An empty array must behave like an absent key: no Instagram block on the page, and a press goes
// straight to the registration.
TEST_F(RegistrationTest, AnEmptyInstagramListIsNoInstagramPlay) {
  Premium(true, false);
  Open(Reply({{"insta", Json::array()}}));
  EXPECT_FALSE(request->isInstaPlay);
  EXPECT_FALSE(Shown("PlayInfoPage/Scroll/Content/InstaBlock"));
  Press();
  EXPECT_EQ(Registrations().size(), 1u);
}

// --- Quiz ---

Json Question(const char* id, const char* title, Json answers) {
  return Json{{"question_id", id}, {"title", title}, {"answers", std::move(answers)}};
}

// The picker holds a placeholder at index 0, so the real answers start at 1 and the first
// question's two answers make three entries. Index 2 picks "Б" with id 12, and index 1 of the
// second question picks "В" with id 21. The ids come once as numbers and once as a string, and
// both are sent as strings.
TEST_F(RegistrationTest, TheQuizCollectsAnswersInOrderAndTheLastOneRegisters) {
  Premium(true, false);
  Open(Reply({{"quiz_questions",
               Json::array(
                   {Question("q1", "Первый?",
                             Json::array({Json{{"answer_id", 11}, {"title", "А"}},
                                          Json{{"answer_id", 12}, {"title", "Б"}}})),
                    Question("q2", "Второй?", Json::array({Json{{"answer_id", "21"}, {"title", "В"}}}))})}}));
  Press();
  ASSERT_TRUE(parts.quizPopup->IsShown());
  EXPECT_TRUE(Registrations().empty());
  auto label = [&](const std::string& path) {
    // The label must exist at this path, since nothing checks for null on the way.
    return scene->Root().Find("Popups/QuizPopup/Body/" + path)->GetComponent<engine::Label>()->GetText();
  };
  EXPECT_EQ(label("Amount"), "Вопрос 1 / 2");
  EXPECT_EQ(label("Question"), "Первый?");
  EXPECT_EQ(label("NextBtn/Text"), "ДАЛЕЕ");
  EXPECT_EQ(label("AnswerBtn/Text"), "Ответьте на вопрос");
  ASSERT_EQ(quiz->answerPicker->data.size(), 3u);
  EXPECT_EQ(quiz->answerPicker->data[0], (PickerData{"Ответьте на вопрос", ""}));
  EXPECT_EQ(quiz->answerPicker->data[2], (PickerData{"Б", "12"}));

  // The placeholder is no answer.
  request->Next();
  // Next on the placeholder stays on the first question and raises a popup.
  EXPECT_EQ(label("Amount"), "Вопрос 1 / 2");
  ASSERT_EQ(shell.popups.size(), 1u);

  quiz->answerPicker->SetByIndex(2);
  request->Next();
  EXPECT_EQ(label("Amount"), "Вопрос 2 / 2");
  // The caption changes on the last question, because the same button then registers instead of
  // moving on.
  EXPECT_EQ(label("NextBtn/Text"), "ОТВЕТИТЬ И УЧАСТВОВАТЬ");
  EXPECT_TRUE(Registrations().empty());
  quiz->answerPicker->SetByIndex(1);
  request->Next();
  Frame();
  auto sent = Registrations();
  ASSERT_EQ(sent.size(), 1u);
  // The value is escaped in the request body, so the expected JSON is escaped too before
  // comparing. Answers must appear in the order the questions were asked.
  EXPECT_EQ(
      DataValue(sent[0], "quiz_result"),
      EscapeDataString(R"([{"question_id":"q1","answer_id":"12"},{"question_id":"q2","answer_id":"21"}])"));

  // The reply closes the popup and resets the collected answers and the index. Without that the
  // next quiz would begin past its first question and carry old answers.
  Ok(sent[0], R"({"registered":"1"})");
  EXPECT_FALSE(parts.quizPopup->IsShown());
  EXPECT_TRUE(quiz->AnswersCollection.empty());
  EXPECT_EQ(quiz->questionIndex, 0);
}

// Here the placeholder is accepted, unlike for a question that has answers, since the user has
// nothing to choose and would be stuck. The question is still reported, with an empty answer_id.
TEST_F(RegistrationTest, AQuestionWithoutAnswersGoesOnWithoutAnId) {
  Premium(true, false);
  Open(Reply({{"quiz_questions", Json::array({Question("q1", "Пусто?", Json::array())})}}));
  Press();
  ASSERT_TRUE(parts.quizPopup->IsShown());
  request->Next();
  Frame();
  auto sent = Registrations();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(DataValue(sent[0], "quiz_result"), EscapeDataString(R"([{"question_id":"q1","answer_id":""}])"));
}

// One question is answered before closing, so there is both a stored answer and an advanced index
// that have to be dropped. The next press then starts at question 0.
TEST_F(RegistrationTest, ClosingTheQuizSendsNothingAndStartsOverNextTime) {
  Premium(true, false);
  Open(Reply({{"quiz_questions",
               Json::array({Question("q1", "?", Json::array({Json{{"answer_id", 1}, {"title", "А"}}})),
                            Question("q2", "?", Json::array({Json{{"answer_id", 2}, {"title", "Б"}}}))})}}));
  Press();
  quiz->answerPicker->SetByIndex(1);
  request->Next();
  scene->Root().Find("Popups/QuizPopup/Body/CloseBtn")->GetComponent<engine::Button>()->Press();
  Frame();
  EXPECT_FALSE(parts.quizPopup->IsShown());
  EXPECT_TRUE(quiz->AnswersCollection.empty());
  Press();
  EXPECT_EQ(quiz->questionIndex, 0);
  EXPECT_TRUE(Registrations().empty());
}

// --- What is sent ---

TEST_F(RegistrationTest, ASimplePlaySendsThePlayTheAccountAndAnEmptyQuiz) {
  size_t i = RegisterNow(Reply());
  EXPECT_FALSE(IsGet(i));
  // The comparison covers the order of the keys as well as their names. Team plays send a
  // different set.
  EXPECT_EQ(KeysOf(i), (std::vector<std::string>{"play_id", "instagram", "quiz_result"}));
  EXPECT_EQ(DataValue(i, "play_id"), "5");
  EXPECT_EQ(DataValue(i, "quiz_result"), EscapeDataString("[]"));
  // Pressing again while the registration is on its way sends nothing more.
  EXPECT_FALSE(RegisterUsable());
  // Press bypasses the disabled button, so this shows that the request itself turns away a second
  // registration while the first is pending.
  Press();
  EXPECT_EQ(Registrations().size(), 1u);
}

TEST_F(RegistrationTest, ARefusedOrLostRegistrationLeavesTheButtonUsable) {
  size_t i = RegisterNow(Reply());
  // An error reply frees the button at once, and the press that follows sends a new registration.
  Error(i, 4);
  EXPECT_TRUE(RegisterUsable());
  Press();
  auto sent = Registrations();
  ASSERT_EQ(sent.size(), 2u);
  // The loop runs kQuietRetries + 1 times: the first attempt plus each quiet retry. It waits
  // slightly longer than the retry delay between attempts but not after the last, when the request
  // has given up and the button must be usable again.
  for (int attempt = 0; attempt <= BaseRequest::kQuietRetries; ++attempt) {
    Unreachable(Only());
    if (attempt < BaseRequest::kQuietRetries) Wait(BaseRequest::kRetryDelaySeconds + 0.1);
  }
  EXPECT_TRUE(RegisterUsable());
}

// --- The reply ---

TEST_F(RegistrationTest, ASuccessAddsThePlayToMyPlaysAndWaitsForTheResults) {
  // The catalogue needs a record of the play, because the success handler takes the entry for the
  // user's plays from there.
  AddRecord("5");
  size_t i = RegisterNow(Reply());
  // Opening the play has already recorded an outcome, so the list is emptied to leave just what
  // the reply causes.
  outcomes.clear();
  Ok(i, R"({"registered":"1","new_coins_value":40})");
  ASSERT_EQ(myPlays.plays.size(), 1u);
  EXPECT_EQ(myPlays.plays[0], allPlays.GetById("5"));
  // Registering closes this simple play for further registrations. Donations follow their own
  // rule, tested by AllowRegisterTest.
  EXPECT_EQ(allPlays.GetById("5")->allow_register, "0");
  EXPECT_EQ(HomePageRequest::MyPlaysChache, std::vector<std::string>{"5"});
  EXPECT_TRUE(Server::IsNeedReloadHomeContent);
  EXPECT_EQ(outcomes, std::vector<std::string>{"WaitForResults"});
  EXPECT_EQ(LastPopup().title, "Отлично!");
  EXPECT_EQ(LastPopup().infoText, "Вы успешно зарегистрированы!");
  // The balance is taken from new_coins_value in the reply and not calculated on the page.
  EXPECT_EQ(UserData::UserBalance(), 40);
  EXPECT_TRUE(Shown("PlayInfoPage/Scroll/Content/Actions/CancelBlock"));
  EXPECT_FALSE(Shown("PlayInfoPage/Scroll/Content/Actions/RegisterBtn"));
  EXPECT_TRUE(request->IsMyPlay());
  EXPECT_EQ(hints.back(), "registered_play");
}

// There is no record to add to the user's plays, but the id still goes into MyPlaysChache, so the
// two lists may differ after a success.
TEST_F(RegistrationTest, ASuccessForAPlayTheCatalogueLacksLeavesMyPlaysAlone) {
  size_t i = RegisterNow(Reply());
  Ok(i, R"({"registered":"1"})");
  EXPECT_TRUE(myPlays.plays.empty());
  EXPECT_EQ(HomePageRequest::MyPlaysChache, std::vector<std::string>{"5"});
}

// The refusal comes as a successful response with registered "0", a different path from the error
// replies above. The record stays open, neither list changes, and the button can be used again.
TEST_F(RegistrationTest, ARefusalTellsToTryAgainAndChangesNothing) {
  AddRecord("5");
  size_t i = RegisterNow(Reply());
  Ok(i, R"({"registered":"0","ad_video":"http://m/new.mp4","show_ads":0,"ad_video_min_view_time":"9"})");
  EXPECT_EQ(LastPopup().title, "Ошибка регистрации");
  EXPECT_EQ(LastPopup().infoText, "Попробуйте еще раз.");
  EXPECT_TRUE(myPlays.plays.empty());
  EXPECT_TRUE(HomePageRequest::MyPlaysChache.empty());
  EXPECT_EQ(allPlays.GetById("5")->allow_register, "1");
  EXPECT_TRUE(RegisterUsable());
  // The reply's advert settings are taken all the same.
  EXPECT_EQ(advert->ad_video, "http://m/new.mp4");
  // show_ads arrives as the number 0 and is stored as the string "0", whereas the view time
  // arrives as the string "9" and is stored as a number.
  EXPECT_EQ(advert->show_ads, "0");
  EXPECT_EQ(advert->ad_video_min_view_time, 9);
}

struct AllowCase {
  const char* name;
  Json after;  // null: absent
  // Expected allow_register of the catalogue record after the reply: "1" open, "0" closed.
  const char* allow;
};

class AllowRegisterTest : public RegistrationTest, public ::testing::WithParamInterface<AllowCase> {};

// The limit is a wait of 10. "10" keeps the record open and "11" closes it, and the number 10 is
// treated like the string. An empty or absent value counts as no wait.
TEST_P(AllowRegisterTest, ADonationStaysOpenOnlyForShortWaits) {
  AddRecord("5");
  size_t i = RegisterNow(Reply({{"play_type", "donate"}}));
  Json reply{{"registered", "1"}};
  // The key is left out for a null value, so that case tests a missing field and not a JSON null.
  if (!GetParam().after.is_null()) reply["allow_register_after"] = GetParam().after;
  Ok(i, reply.dump());
  EXPECT_EQ(allPlays.GetById("5")->allow_register, GetParam().allow);
  EXPECT_EQ(LastPopup().infoText, "Спасибо за ваш вклад!");
}

INSTANTIATE_TEST_SUITE_P(Waits, AllowRegisterTest,
                         ::testing::Values(AllowCase{"Ten", "10", "1"}, AllowCase{"Eleven", "11", "0"},
                                           AllowCase{"Zero", "0", "1"}, AllowCase{"Empty", "", "1"},
                                           AllowCase{"Absent", nullptr, "1"}, AllowCase{"NumberTen", 10, "1"},
                                           AllowCase{"AnHour", 3600, "0"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// --- Opting out ---

TEST_F(RegistrationTest, OptingOutAfterConfirmationFreesThePlay) {
  AddRecord("5");
  myPlays.AddPlay(allPlays.GetById("5"));
  // Closed beforehand, so that the "1" expected at the end can come from the opt-out alone.
  allPlays.GetById("5")->allow_register = "0";
  MakeMine("5");
  Open(Reply());
  request->Optout();
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(LastPopup().title, "Выйти из розыгрыша");
  EXPECT_EQ(LastPopup().infoText, "Вы уверены, что хотите отказаться от участия?");
  EXPECT_EQ(LastPopup().MainBtnTitle, "Да");
  // The question alone must send nothing; the request goes out on confirmation.
  EXPECT_TRUE(SentOf(OpCode::unregister_from_play).empty());
  Confirm();
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::unregister_from_play));
  EXPECT_EQ(DataOf(i), (std::vector<std::pair<std::string, std::string>>{{"play_id", "5"}}));
  // The page's own operation stays what it was.
  EXPECT_EQ(request->opCode, OpCode::get_play_info);
  Ok(i);
  // The reply, not the confirmation, removes the play from both lists and reopens its record.
  EXPECT_TRUE(myPlays.plays.empty());
  EXPECT_TRUE(HomePageRequest::MyPlaysChache.empty());
  EXPECT_EQ(allPlays.GetById("5")->allow_register, "1");
  EXPECT_TRUE(Server::IsNeedReloadHomeContent);
}

// Confirming sends the request but must not touch the lists in advance, because on an error there
// is nothing that would put the play back.
TEST_F(RegistrationTest, AFailedOptOutChangesNothing) {
  AddRecord("5");
  myPlays.AddPlay(allPlays.GetById("5"));
  MakeMine("5");
  Open(Reply());
  request->Optout();
  Confirm();
  Error(Only(), 4);
  EXPECT_EQ(myPlays.plays.size(), 1u);
  EXPECT_EQ(HomePageRequest::MyPlaysChache, std::vector<std::string>{"5"});
  EXPECT_FALSE(Server::IsNeedReloadHomeContent);
}

// The creator's id comes as the number 77 and still has to match the user's own id. The popup has
// a single button, and pressing it just closes the matter: no opt-out request follows.
TEST_F(RegistrationTest, TheTeamCreatorCannotOptOut) {
  MakeMine("5");
  Open(Reply({{"need_command", "1"}, {"command_title", "Орлы"}, {"command_creator_user_id", 77}}));
  request->Optout();
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(LastPopup().title, "");
  EXPECT_EQ(LastPopup().infoText, "Создатель команды не может отказаться от участия в розыгрыше.");
  EXPECT_FALSE(LastPopup().TwoButtons);
  Confirm();
  EXPECT_TRUE(SentOf(OpCode::unregister_from_play).empty());
}

}  // namespace
}  // namespace lumora::test
