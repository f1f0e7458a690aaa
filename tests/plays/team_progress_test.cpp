// Team plays (the code check, the registered team and its list, copying the code) and the
// progress of donation and multi-registration plays with the join-button countdown.
#include <gtest/gtest.h>

#include "core/uri.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "plays/register_btn.h"
#include "plays/team_info_block.h"
#include "tests/plays/play_page_fixture.h"

namespace lumora::test {
namespace {

// Team tests open a team play, submit a code with Check, answer the code check and then, if it
// went through, the registration it triggers. They read the result from the page's labels, the
// team popup and the request's own fields. ProgressTest builds on the same fixture for donation
// and multi-registration plays, feeding in progress, count and wait values and watching the
// block's caption, slider and lock as time passes. The word test at the end needs no page at all,
// since it calls a static function.
class TeamTest : public PlayPageFixture {
 protected:
  void SetUp() override {
    PlayPageFixture::SetUp();
    // Premium removes the advert step, so an accepted code leads directly to the registration.
    Premium(true, false);
  }
  // Extra fields are written after the defaults, so a test can add keys or override the team ones.
  Json TeamReply(Json extra = Json::object()) const {
    Json r = Reply({{"need_command", "1"}, {"share_title", "Выиграй!"}});
    for (auto& [k, v] : extra.items()) r[k] = v;
    return r;
  }
  // Types the code and presses create or join.
  void Check(const std::string& code, bool create) {
    // Goes straight to the request with the typed code, so the team popup need not be open. Tests
    // that check the popup open it first with CheckInstagramAndTryRegister.
    team->teamTextField->SetText(code);
    request->RegisterToTeamPlay(create);
    Frame();
  }
  std::vector<size_t> Checks() const { return SentOf(OpCode::check_command_title); }
  std::vector<size_t> Registrations() const { return SentOf(OpCode::register_to_play); }
  std::string Label(const std::string& path) const {
    engine::Node* n = page->GetNode().Find("Scroll/Content/" + path);
    auto* label = n ? n->GetComponent<engine::Label>() : nullptr;
    // A missing label yields a text naming its path, so a failed comparison shows which one was
    // not found.
    return label ? label->GetText() : "<no label " + path + ">";
  }
  bool Visible(const std::string& path) const {
    engine::Node* n = page->GetNode().Find("Scroll/Content/" + path);
    return n && n->ActiveInHierarchy();
  }
};

TEST_F(TeamTest, ATeamPlayAsksForTheCodeBeforeTheAdvert) {
  Open(TeamReply());
  request->CheckInstagramAndTryRegister();
  EXPECT_TRUE(parts.teamPopup->IsShown());
  EXPECT_TRUE(Registrations().empty());
}

// Creating and joining have their own messages, and in neither case does a code check go out.
TEST_F(TeamTest, AnEmptyCodeIsRefusedWithoutAsking) {
  Open(TeamReply());
  Check("", true);
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(LastPopup().title, "Ошибка");
  EXPECT_EQ(LastPopup().infoText, "Для создания новой команды нужно ввести код-пароль команды.");
  Check("", false);
  EXPECT_EQ(LastPopup().infoText, "Нужно ввести код-пароль, чтобы присоединиться к существующей команде.");
  EXPECT_TRUE(Checks().empty());
}

struct CheckCase {
  const char* name;
  bool create;
  // The answer to the code check, "1" if a team with this code exists.
  const char* exists;
  const char* message;  // "" when registration goes on
};

class TeamCheckTest : public TeamTest, public ::testing::WithParamInterface<CheckCase> {};

// The two modes need opposite answers: creating goes on when the team does not exist, joining when
// it does. Otherwise the popup stays open with a message so that the user can correct the code.
TEST_P(TeamCheckTest, TheCodeCheckDecidesWhetherRegistrationGoesOn) {
  const auto& c = GetParam();
  Open(TeamReply());
  // Opens the team popup first, so both endings can be told apart by whether it is still shown.
  request->CheckInstagramAndTryRegister();
  Check("Орлы", c.create);
  auto checks = Checks();
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_FALSE(IsGet(checks[0]));
  EXPECT_EQ(DataValue(checks[0], "play_id"), "5");
  EXPECT_EQ(DataValue(checks[0], "command_title"), EscapeDataString("Орлы"));
  // The check is sent as its own operation, while the page's request keeps the one it loads plays
  // with.
  EXPECT_EQ(request->opCode, OpCode::get_play_info);
  Ok(checks[0], std::string(R"({"exists":")") + c.exists + "\"}");
  if (*c.message) {
    ASSERT_EQ(shell.popups.size(), 1u);
    EXPECT_EQ(LastPopup().title, "Ошибка");
    EXPECT_EQ(LastPopup().infoText, c.message);
    EXPECT_TRUE(Registrations().empty());
    EXPECT_TRUE(parts.teamPopup->IsShown());
    return;
  }
  EXPECT_FALSE(parts.teamPopup->IsShown());
  auto sent = Registrations();
  ASSERT_EQ(sent.size(), 1u);
  // A team registration carries the code and the create flag in place of the instagram field of a
  // simple play.
  EXPECT_EQ(KeysOf(sent[0]),
            (std::vector<std::string>{"create_command", "play_id", "command_title", "quiz_result"}));
  EXPECT_EQ(DataValue(sent[0], "create_command"), c.create ? "1" : "0");
  EXPECT_EQ(DataValue(sent[0], "command_title"), EscapeDataString("Орлы"));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, TeamCheckTest,
    ::testing::Values(
        CheckCase{
            "CreateTaken", true, "1",
            "Такая команда уже существует. Введите новый код или присоединитесь к существующей команде."},
        CheckCase{
            "JoinMissing", false, "0",
            "Такой команды не существует. Проверьте корретность введеного кода или создайте свою команду."},
        CheckCase{"CreateFree", true, "0", ""}, CheckCase{"JoinExisting", false, "1", ""}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A code of 200 characters is still sent for checking. After the error the page must accept
// another attempt, so a second check goes out.
TEST_F(TeamTest, AFailedCheckLetsTheUserTryAgain) {
  Open(TeamReply());
  Check(std::string(200, 'x'), true);
  Error(Only(), 4);
  EXPECT_TRUE(Registrations().empty());
  Check("Орлы", true);
  EXPECT_EQ(Checks().size(), 2u);
}

// The member list holds an entry that is not an object. It is skipped without leaving a gap, so
// the third entry becomes Member1 and there is no Member2. Ids are accepted as a number or a
// string.
TEST_F(TeamTest, ARegisteredTeamShowsItsCodeAndMembersAndPrefixesTheShareTitleOnce) {
  Open(TeamReply());
  Check("Орлы", true);
  Ok(Checks()[0], R"({"exists":"0"})");
  Ok(Registrations()[0],
     R"({"registered":"1","command":[{"user_fio":"Иван П.","city":"Казань","user_id":77},)"
     R"("not a member",{"user_fio":"Анна С.","city":"Москва","user_id":"78"}]})");
  Wait(0.2);
  EXPECT_EQ(request->command_title, "Орлы");
  EXPECT_EQ(Label("RegistredCodeBlock/Code"), "Орлы");
  EXPECT_TRUE(Visible("RegistredCodeBlock"));
  EXPECT_TRUE(Visible("TeamBlock"));
  EXPECT_EQ(Label("TeamBlock/List/Member0"), "Иван П.\n<color=\"grey\">(г. Казань, id: 77)</color>");
  EXPECT_EQ(Label("TeamBlock/List/Member1"), "Анна С.\n<color=\"grey\">(г. Москва, id: 78)</color>");
  EXPECT_EQ(page->GetNode().Find("Scroll/Content/TeamBlock/List/Member2"), nullptr);
  // The code is put in front of the share title that the info reply supplied.
  EXPECT_EQ(request->share_title, "Код команды: \"Орлы\". Выиграй!");
  // The creator of the new team is its owner from now on.
  EXPECT_EQ(request->command_creator_user_id, kMe);

  // Registering again (the code already in the title) does not prefix twice.
  request->command_creator_user_id.clear();
  // This time the code is used to join, so "1" lets it through. The title already contains the
  // code and must come out unchanged.
  Check("Орлы", false);
  Ok(Checks()[1], R"({"exists":"1"})");
  Ok(Registrations()[1], R"({"registered":"1","command":[]})");
  EXPECT_EQ(request->share_title, "Код команды: \"Орлы\". Выиграй!");
}

// For a play that is already the user's, the info reply alone brings back the code and the
// members, with no registration in between.
TEST_F(TeamTest, AnInfoReplyForATeamMemberShowsTheTeamAgain) {
  MakeMine("5");
  Open(TeamReply(
      {{"command_title", "Орлы"},
       {"command", Json::array({Json{{"user_fio", "Иван"}, {"city", "Казань"}, {"user_id", "77"}}})}}));
  EXPECT_TRUE(Visible("TeamBlock"));
  EXPECT_EQ(Label("RegistredCodeBlock/Code"), "Орлы");
  EXPECT_EQ(Label("TeamBlock/List/Member0"), "Иван\n<color=\"grey\">(г. Казань, id: 77)</color>");
  // Another play hides both blocks again.
  Open(Reply());
  // The blocks belong to the page and not to one play, so a reply without a team has to hide them.
  EXPECT_FALSE(Visible("TeamBlock"));
  EXPECT_FALSE(Visible("RegistredCodeBlock"));
}

TEST_F(TeamTest, AMemberLineOpensTheProfileAndTheCodeIsCopied) {
  std::string profile;
  request->OnOpenProfileEvent.Listen([&](const std::string& id) { profile = id; });
  MakeMine("5");
  // The member has no city, yet still gets a line that can be pressed. Its numeric id reaches the
  // listener as the string "78".
  Open(TeamReply(
      {{"command_title", "Орлы"}, {"command", Json::array({Json{{"user_fio", "Анна"}, {"user_id", 78}}})}}));
  page->GetNode().Find("Scroll/Content/TeamBlock/List/Member0")->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(profile, "78");
  request->CopyCode();
  EXPECT_EQ(clipboard, "Орлы");
  EXPECT_EQ(LastPopup().title, "Код команды");
  EXPECT_EQ(LastPopup().infoText, "Код скопирован в буфер обмена");
}

// --- Progress ---

class ProgressTest : public TeamTest {
 protected:
  ProgressBlock& Donate() { return *view->donateBlock; }
  ProgressBlock& Multi() { return *view->multiRegisterBlock; }
  std::string Caption(ProgressBlock& b) const { return b.joinBtnText->GetText(); }
};

// Progress is accepted as a string or a number. 1500 of 12.5 would put the slider far past its
// end, so it is held at 1.
TEST_F(ProgressTest, ADonationShowsItsProgressAndTheUpperCasedCaption) {
  Open(Reply({{"play_type", "donate"},
              {"register_text", "Пожертвовать"},
              {"progress_current", "1500"},
              {"progress_max", 12.5},
              {"progress_currency", "руб."},
              {"allow_register_after", "0"}}));
  EXPECT_TRUE(Visible("DonateBlock"));
  EXPECT_FALSE(Visible("MultiRegisterBlock"));
  EXPECT_FALSE(Visible("Actions/RegisterBtn"));
  EXPECT_EQ(Label("DonateBlock/Progress"), "1500 / 12.5 руб.");
  EXPECT_EQ(Caption(Donate()), "ПОЖЕРТВОВАТЬ");
  EXPECT_FALSE(Donate().Locked());
  EXPECT_FLOAT_EQ(Donate().progressslider->Value(), 1.0f);  // clamped at the end
}

// Text and an array both count as 0, and a maximum of 0 must give a slider value of 0 rather than
// a division by zero. A decimal comma is read like a point: "2,5" of "10" is 0.25.
TEST_F(ProgressTest, ProgressValuesThatAreNotNumbersCountAsZero) {
  Open(Reply({{"play_type", "donate"},
              {"progress_current", "много"},
              {"progress_max", Json::array()},
              {"progress_currency", "руб."}}));
  EXPECT_EQ(Label("DonateBlock/Progress"), "0 / 0 руб.");
  EXPECT_FLOAT_EQ(Donate().progressslider->Value(), 0.0f);
  Open(Reply({{"play_type", "donate"}, {"progress_current", "2,5"}, {"progress_max", "10"}}));
  // The space stays at the end although the reply has no currency, and the "руб." of the previous
  // play is not carried over.
  EXPECT_EQ(Label("DonateBlock/Progress"), "2.5 / 10 ");
  EXPECT_FLOAT_EQ(Donate().progressslider->Value(), 0.25f);
}

// The wait of 75 seconds is still running when the next play opens. A simple play hides the
// donation block but must reset it all the same, lock and caption included.
TEST_F(ProgressTest, ASimplePlayUnlocksTheDonationButtonWithTheDefaultCaption) {
  Open(Reply({{"play_type", "donate"}, {"allow_register_after", "75"}}));
  EXPECT_TRUE(Donate().Locked());
  Open(Reply());
  EXPECT_FALSE(Donate().Locked());
  EXPECT_EQ(Caption(Donate()), "УЧАСТВОВАТЬ");
  EXPECT_FALSE(Visible("DonateBlock"));
}

struct LockCase {
  const char* name;
  Json after;
  bool locked;
  const char* firstUpdate;  // caption about a second later
};

class JoinLockTest : public ProgressTest, public ::testing::WithParamInterface<LockCase> {};

// The countdown first shows in the caption at its first update, about a second after opening;
// until then the plain caption stands, although the button is already locked. 75 seconds then read
// 01:14, and 3700 read 01:01:39. Values that are zero, empty or not a number set no lock and leave
// the caption alone.
TEST_P(JoinLockTest, TheWaitLocksTheButtonAndCountsDown) {
  Open(Reply({{"play_type", "donate"},
              {"register_text", "Пожертвовать"},
              {"allow_register_after", GetParam().after}}));
  EXPECT_EQ(Donate().Locked(), GetParam().locked);
  // The button's own state must follow the lock, since Locked() alone would not stop a press.
  EXPECT_EQ(Donate().joinBtn->Interactable(), !GetParam().locked);
  EXPECT_EQ(Caption(Donate()), "ПОЖЕРТВОВАТЬ");
  Wait(1.0);
  EXPECT_EQ(Caption(Donate()), GetParam().firstUpdate);
}

INSTANTIATE_TEST_SUITE_P(Waits, JoinLockTest,
                         ::testing::Values(LockCase{"MinutesAndSeconds", "75", true, "ПОЖЕРТВОВАТЬ (01:14)"},
                                           LockCase{"Hours", "3700", true, "ПОЖЕРТВОВАТЬ (01:01:39)"},
                                           LockCase{"Seconds", 30, true, "ПОЖЕРТВОВАТЬ (29 cек.)"},
                                           LockCase{"Zero", "0", false, "ПОЖЕРТВОВАТЬ"},
                                           LockCase{"Empty", "", false, "ПОЖЕРТВОВАТЬ"},
                                           LockCase{"NotANumber", "soon", false, "ПОЖЕРТВОВАТЬ"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(ProgressTest, AShortLockCountsDownAndUnlocksOnItsOwn) {
  Open(Reply({{"play_type", "donate"}, {"register_text", "Пожертвовать"}, {"allow_register_after", "3"}}));
  std::vector<std::string> captions{Caption(Donate())};
  // The limit of 360 frames ends the loop if the lock never opens, and the check after it then
  // fails. Captions are stored only when they change, so the list shows the sequence without
  // depending on the frame count.
  for (int frame = 0; frame < 6 * 60 && Donate().Locked(); ++frame) {
    Frame();
    if (Caption(Donate()) != captions.back()) captions.push_back(Caption(Donate()));
  }
  EXPECT_FALSE(Donate().Locked());
  EXPECT_TRUE(Donate().joinBtn->Interactable());
  // A wait of 3 shows 02 and then 01. Neither 03 nor 00 appears, as the plain caption stands
  // before the first update and returns on unlocking.
  EXPECT_EQ(captions, (std::vector<std::string>{"ПОЖЕРТВОВАТЬ", "ПОЖЕРТВОВАТЬ (02 cек.)",
                                                "ПОЖЕРТВОВАТЬ (01 cек.)", "ПОЖЕРТВОВАТЬ"}));
}

// The first lock would run out during the second wait. If its countdown were still alive, it would
// open the button or overwrite the caption of the new 600-second lock.
TEST_F(ProgressTest, ANewLockReplacesTheRunningCountdown) {
  Open(Reply({{"play_type", "donate"}, {"register_text", "x"}, {"allow_register_after", "3"}}));
  Wait(1.0);
  Open(Reply({{"play_type", "donate"}, {"register_text", "x"}, {"allow_register_after", "600"}}));
  Wait(4.0);
  EXPECT_TRUE(Donate().Locked());
  // About 596 seconds remain, so the caption reads like "X (09:5…". Comparing just the start keeps
  // the test independent of the exact second.
  EXPECT_EQ(Caption(Donate()).substr(0, 4), "X (0");
}

struct CountCase {
  const char* name;
  Json count;
  // Decides three things together: the count box, the X2Count node and the cancel block.
  bool shown;
  const char* text;
  const char* caption;
};

class MultiCountTest : public ProgressTest, public ::testing::WithParamInterface<CountCase> {};

// With at least one registration the caption changes to its own text and register_text is no
// longer used. A count of "0" or null keeps the caption from the reply and hides everything tied
// to the count.
TEST_P(MultiCountTest, TheRegistrationCountUsesTheRightWord) {
  Open(Reply({{"play_type", "multi_register"},
              {"register_text", "Участвовать"},
              {"registers_count", GetParam().count}}));
  EXPECT_TRUE(Visible("MultiRegisterBlock"));
  EXPECT_EQ(Visible("MultiRegisterBlock/CountBox"), GetParam().shown);
  if (GetParam().shown) {
    EXPECT_EQ(Label("MultiRegisterBlock/CountBox/Count"), GetParam().text);
  }
  EXPECT_EQ(Caption(Multi()), GetParam().caption);
  EXPECT_EQ(Visible("MultiRegisterBlock/X2Count"), GetParam().shown);
  EXPECT_EQ(Visible("Actions/CancelBlock"), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, MultiCountTest,
    ::testing::Values(CountCase{"One", "1", true,
                                "Вы уже зарегистрировались 1 раз!\nКоличество регистраций не "
                                "ограничено!\nДату розыгрыша определяешь ты!",
                                "ПОВЫСИТЬ ШАНСЫ"},
                      CountCase{"Three", 3, true,
                                "Вы уже зарегистрировались 3 разa!\nКоличество регистраций не "
                                "ограничено!\nДату розыгрыша определяешь ты!",
                                "ПОВЫСИТЬ ШАНСЫ"},
                      CountCase{"Zero", "0", false, "", "УЧАСТВОВАТЬ"},
                      CountCase{"Null", nullptr, false, "", "УЧАСТВОВАТЬ"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// With show_progress "0" the ordinary register button takes the block's place. The count text is
// still filled in, but without the last line about the draw date.
TEST_F(ProgressTest, AMultiRegistrationWithoutProgressBarKeepsItsBlockHidden) {
  Open(Reply({{"play_type", "multi_register"}, {"show_progress", "0"}, {"registers_count", "2"}}));
  EXPECT_FALSE(Visible("MultiRegisterBlock"));
  EXPECT_EQ(Multi().multiRegisterText->GetText(),
            "Вы уже зарегистрировались 2 разa!\nКоличество регистраций не ограничено!");
  EXPECT_TRUE(Visible("Actions/RegisterBtn"));
}

// The reply brings a new current value, a count and a wait, but no maximum or currency. Those must
// be kept from the info reply, which gives "121 / 500 рег.".
TEST_F(ProgressTest, ARegistrationReplyUpdatesTheProgressCountAndLock) {
  Open(Reply({{"play_type", "multi_register"},
              {"register_text", "Участвовать"},
              {"progress_max", "500"},
              {"progress_currency", "рег."},
              {"progress_current", "120"}}));
  request->CheckInstagramAndTryRegister();
  // at() throws if no registration was sent, so the test fails instead of reading past the end.
  Ok(Registrations().at(0),
     R"({"registered":"1","progress_current":"121","registers_count":"1","allow_register_after":"30"})");
  EXPECT_EQ(Label("MultiRegisterBlock/Progress"), "121 / 500 рег.");
  EXPECT_EQ(Caption(Multi()), "ПОВЫСИТЬ ШАНСЫ");
  EXPECT_TRUE(Multi().Locked());
  EXPECT_TRUE(Visible("MultiRegisterBlock/X2Count"));
  EXPECT_TRUE(Visible("Actions/CancelBlock"));
  EXPECT_EQ(Label("MultiRegisterBlock/CountBox/Count"),
            "Вы уже зарегистрировались 1 раз!\nКоличество регистраций не ограничено!\nДату розыгрыша "
            "определяешь ты!");
}

struct WordCase {
  const char* amount;
  const char* word;
};

class AmountWordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(AmountWordTest, PicksRazOrRazaByTheNumber) {
  EXPECT_EQ(ProgressBlock::AmountCorrect(GetParam().amount), GetParam().word);
}

// Whole numbers ending in 2 to 4 take the second form, as in 2, 22 and 104, but the teens do not,
// so 12 stays "раз". The fraction 2.5 and the text "abc" also fall back to "раз".
INSTANTIATE_TEST_SUITE_P(Numbers, AmountWordTest,
                         ::testing::Values(WordCase{"1", "раз"}, WordCase{"2", "разa"}, WordCase{"4", "разa"},
                                           WordCase{"5", "раз"}, WordCase{"11", "раз"}, WordCase{"12", "раз"},
                                           WordCase{"20", "раз"}, WordCase{"22", "разa"},
                                           WordCase{"25", "раз"}, WordCase{"104", "разa"},
                                           WordCase{"2.5", "раз"}, WordCase{"abc", "раз"}),
                         [](const auto& paramInfo) {
                           // Test names may hold only letters, digits and underscores, so "2.5"
                           // becomes N2_5. Two amounts that differ just in such characters would
                           // collide.
                           std::string name = std::string("N") + paramInfo.param.amount;
                           // The cast below is needed because isalnum is undefined for negative
                           // char values.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace lumora::test
