// The play page operations as the dev server serves them: the kinds of the demo catalogue,
// registration with its charges, quiz, team and wait rules, opting out and the team code check.
#include "devserver_suite.h"

namespace devserver_test {
namespace {

// The helpers build the request forms the play page sends, so that each test states only the play
// number and what differs. The play numbers refer to the demo catalogue and the expectations
// depend on its contents.
class PlaysServerTest : public DevServerSuite {
 protected:
  static Json Info(HttpSession& s, const std::string& id) {
    return Get(s, OpCode::get_play_info, {{"id", id}});
  }
  static Json Register(HttpSession& s, DataList data) { return Post(s, OpCode::register_to_play, data); }
  // The create flag chooses between founding a team ("1") and joining an existing one ("0") under
  // the same title. The quiz result is sent as an empty list because these plays are entered
  // without answers.
  static Json Team(HttpSession& s, const std::string& play, const std::string& title, bool create) {
    return Register(s, {{"create_command", create ? "1" : "0"},
                        {"play_id", play},
                        {"command_title", title},
                        {"quiz_result", "[]"}});
  }
  // The account field goes out empty, which suits plays that do not ask for one. A play that does
  // ask for it has to go through Register with its own data.
  static Json Simple(HttpSession& s, const std::string& play, const std::string& quiz = "[]") {
    return Register(s, {{"play_id", play}, {"instagram", ""}, {"quiz_result", quiz}});
  }
  // A refused registration can still be a successful reply with registered at "0", so tests look
  // at this value besides the code. A response object without the key gives "?", which matches
  // neither "0" nor "1" and so fails the comparison.
  static std::string Registered(const Json& r) { return r["response"].value("registered", std::string("?")); }
};

// One catalogue play and what its info reply must hold. Put a key in keys when its text is fixed,
// and in present when only its existence matters, for instance because the value is a list or
// changes with registrations.
struct KindCase {
  const char* name;
  const char* play;
  std::vector<std::pair<std::string, std::string>> keys;  // key and expected text
  std::vector<std::string> present;                       // keys that must be there
};

class PlayKindTest : public PlaysServerTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(PlayKindTest, TheInfoReplyCarriesTheKindsKeys) {
  HttpSession s;
  ASSERT_EQ(Code(LoginDemo(s)), 0);
  Json r = Info(s, GetParam().play);
  ASSERT_EQ(Code(r), 0) << r.dump();
  const Json& info = r["response"];
  // These keys are required of every kind, and numbers and flags among them must be texts as well:
  // a JSON 50 for need_coins would fail where "50" passes.
  for (const char* key : {"id",
                          "title",
                          "description",
                          "rules",
                          "play_type",
                          "need_command",
                          "share_title",
                          "share_description",
                          "show_ads",
                          "ad_video",
                          "ad_video_min_view_time",
                          "start_date",
                          "finished",
                          "need_coins",
                          "min_players",
                          "max_players",
                          "rounds_count",
                          "winners_count",
                          "min_commands",
                          "max_commands",
                          "delivery_ordered",
                          "partner_id"})
    EXPECT_TRUE(info[key].is_string()) << key << " in " << info.dump();
  ASSERT_TRUE(info["gallery"].is_array());
  // This has to be a fatal check, since the next line reads element 0 and an empty gallery has
  // none.
  ASSERT_FALSE(info["gallery"].empty());
  EXPECT_NE(info["gallery"][0]["url"].get<std::string>().find("/media/"), std::string::npos);
  ASSERT_TRUE(info["winners"].is_array());
  // The kind's own expectations come on top of the common list, and the whole reply is printed on
  // a mismatch so that the wrong value can be seen in context.
  for (const auto& [key, value] : GetParam().keys)
    EXPECT_EQ(info[key], value) << key << " in " << info.dump();
  for (const auto& key : GetParam().present) EXPECT_TRUE(info.contains(key)) << key << " in " << info.dump();
}

// To cover another play, add a case with its catalogue number. Both brace lists may be empty, as
// for FinishedForOthers in its last list, and the common keys are still checked.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, PlayKindTest,
    ::testing::Values(
        KindCase{"SimpleOwnVideo",
                 "1",
                 {{"play_type", ""}, {"show_ads", "0"}, {"need_coins", "0"}},
                 {"rules_link", "url_online_viewers", "partner", "ad_slogan"}},
        KindCase{"Paid", "3", {{"need_coins", "50"}, {"show_ads", "0"}, {"ad_video_min_view_time", "5"}}, {}},
        KindCase{"Quiz", "4", {}, {"quiz_questions"}},
        KindCase{"NetworkAdvert", "11", {{"show_ads", "1"}}, {}},
        KindCase{"Team",
                 "14",
                 {{"need_command", "1"}, {"command_title", ""}},
                 {"command", "command_creator_user_id"}},
        KindCase{"Instagram", "10", {{"user_instagram", ""}}, {"insta"}},
        KindCase{"Donation",
                 "20",
                 {{"play_type", "donate"},
                  {"progress_max", "10000"},
                  {"progress_currency", "руб."},
                  {"register_text", "Пожертвовать"}},
                 {"progress_current", "allow_register_after", "registers_count"}},
        KindCase{"MultiRegistration", "17", {{"play_type", "multi_register"}, {"show_progress", "1"}}, {}},
        KindCase{
            "MultiWithoutProgressBar", "15", {{"play_type", "multi_register"}, {"show_progress", "0"}}, {}},
        KindCase{"FinishedWonByTheUser", "5", {{"finished", "1"}}, {}},
        KindCase{"ConsolationPrize",
                 "6",
                 {{"finished", "1"}, {"consolation_prize", "скидка 15% на кофе"}, {"promocode", "COFFEE15"}},
                 {"url", "url_text"}},
        KindCase{"FinishedForOthers", "16", {{"finished", "1"}}, {}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The session is not signed in, so the info reply must be complete for a visitor too. Any answer
// with a correct key fails, whatever its value, because the key alone would tell the client which
// answer to pick.
TEST_F(PlaysServerTest, TheQuizHidesItsRightAnswersAndTheAdvertIsADemoVideo) {
  HttpSession s;
  Json info = Info(s, "4")["response"];
  ASSERT_EQ(info["quiz_questions"].size(), 2u);
  for (const auto& q : info["quiz_questions"])
    for (const auto& a : q["answers"]) EXPECT_FALSE(a.contains("correct")) << a.dump();
  const std::string video = info["ad_video"];
  // Only the path is searched for, which leaves open what stands before it in the url.
  EXPECT_NE(video.find("/media/demo.mp4"), std::string::npos) << video;
  EXPECT_NE(Info(s, "3")["response"]["ad_video"].get<std::string>().find("/media/ad1.mp4"),
            std::string::npos);
}

TEST_F(PlaysServerTest, TheWinnerSeesHimselfAmongTheWinners) {
  HttpSession s;
  // The id comes from the login reply, so the test does not fix the number of the demo account.
  const std::string me = LoginDemo(s)["response"]["user_id"];
  bool listed = false;
  // The list is copied into a named value first. Looping straight over the subscripted reply would
  // walk a reference into a temporary that is already destroyed.
  const Json winners = Info(s, "5")["response"]["winners"];
  for (const auto& w : winners) listed = listed || w["user_id"] == me;
  EXPECT_TRUE(listed);
}

TEST_F(PlaysServerTest, BadPlayIdsAreRefused) {
  HttpSession s;
  // Two refusals are kept apart: a text that is no number, or is empty, gives 4, while a
  // well-formed number that is not in the catalogue gives 11.
  EXPECT_EQ(Code(Info(s, "abc")), 4);
  EXPECT_EQ(Code(Info(s, "")), 4);
  EXPECT_EQ(Code(Info(s, "999")), 11);
  // This must run before the login below, because it checks that registering without an account
  // gives 7 even for a play that exists.
  EXPECT_EQ(Code(Simple(s, "1")), 7);  // not signed in
  ASSERT_EQ(Code(LoginDemo(s)), 0);
  EXPECT_EQ(Code(Simple(s, "999")), 11);
  EXPECT_EQ(Code(Post(s, OpCode::unregister_from_play, {{"play_id", "x"}})), 4);
}

TEST_F(PlaysServerTest, APaidRegistrationChargesTheBalanceOnceAndPersists) {
  HttpSession s;
  // The starting balance is read from the login reply, and later checks are relative to it. The 50
  // taken off is the need_coins of play 3, which the Paid case above pins down.
  const int64_t before = LoginDemo(s)["response"]["new_coins_value"].get<int64_t>();
  Json r = Simple(s, "3");
  ASSERT_EQ(Code(r), 0) << r.dump();
  EXPECT_EQ(Registered(r), "1");
  EXPECT_EQ(r["response"]["new_coins_value"].get<int64_t>(), before - 50);
  // The repeat is answered with "0" and the balance stays at before - 50. A second charge would
  // show here as before - 100.
  Json again = Simple(s, "3");
  EXPECT_EQ(Registered(again), "0");
  EXPECT_EQ(again["response"]["new_coins_value"].get<int64_t>(), before - 50);
  // The home page now counts the play among the user's.
  bool mine = false;
  const Json myPlays = Get(s, OpCode::home_page)["response"]["my_plays"];
  for (const auto& p : myPlays) mine = mine || p["id"] == "3";
  EXPECT_TRUE(mine);
  // A play dearer than the balance is refused without a charge.
  Json dear = Simple(s, "18");
  EXPECT_EQ(Registered(dear), "0");
  EXPECT_EQ(dear["response"]["new_coins_value"].get<int64_t>(), before - 50);
}

TEST_F(PlaysServerTest, QuizAnswersAreCheckedInOrder) {
  HttpSession s;
  SignIn(s, Who::Premium);
  // Question 1 is answered with 12 and question 2 with 22. The bad inputs below differ from this
  // text in one way or another: no answers, no JSON, swapped questions, and an answer id the
  // question does not have.
  const std::string right = R"([{"question_id":"1","answer_id":"12"},{"question_id":"2","answer_id":"22"}])";
  EXPECT_EQ(Code(Simple(s, "4", "[]")), 4);
  EXPECT_EQ(Code(Simple(s, "4", "not json")), 4);
  EXPECT_EQ(
      Code(Simple(s, "4", R"([{"question_id":"2","answer_id":"22"},{"question_id":"1","answer_id":"12"}])")),
      4);
  EXPECT_EQ(
      Code(Simple(s, "4", R"([{"question_id":"1","answer_id":"99"},{"question_id":"2","answer_id":"22"}])")),
      4);
  // Answer 11 belongs to question 1 but is wrong, so the reply is a normal one with "0" instead of
  // code 4. The right answers are sent afterwards and must still be accepted, so a wrong try may
  // not lock the user out.
  EXPECT_EQ(Registered(Simple(
                s, "4", R"([{"question_id":"1","answer_id":"11"},{"question_id":"2","answer_id":"22"}])")),
            "0");
  EXPECT_EQ(Registered(Simple(s, "4", right)), "1");
}

TEST_F(PlaysServerTest, AnInstagramPlayWantsTheAccount) {
  HttpSession s;
  SignIn(s, Who::Premium);
  // Simple sends the account empty, and this play refuses that with code 4 before the user is
  // registered. The next call, with the account filled in, must then succeed.
  EXPECT_EQ(Code(Simple(s, "10")), 4);
  EXPECT_EQ(
      Registered(Register(s, {{"play_id", "10"}, {"instagram", "anna.smirnova"}, {"quiz_result", "[]"}})),
      "1");
}

// The steps build on each other and cannot be reordered: the title must be free first, then taken
// by the creator, then joined by the second user, who leaves at the end.
TEST_F(PlaysServerTest, TeamsAreCreatedJoinedAndTheCreatorCannotLeave) {
  HttpSession demo, anna;
  const std::string demoId = LoginDemo(demo)["response"]["user_id"];
  SignIn(anna, Who::Premium);
  // A title outside ASCII also checks that the text survives the form, the storage and the lookup
  // unchanged.
  const std::string code = "Орлы";
  EXPECT_EQ(Post(demo, OpCode::check_command_title,
                 {{"play_id", "14"}, {"command_title", code}})["response"]["exists"],
            "0");
  EXPECT_EQ(Registered(Team(anna, "14", code, false)), "0");  // no such team yet
  Json created = Team(demo, "14", code, true);
  ASSERT_EQ(Registered(created), "1") << created.dump();
  EXPECT_EQ(created["response"]["command"].size(), 1u);
  EXPECT_EQ(Post(anna, OpCode::check_command_title,
                 {{"play_id", "14"}, {"command_title", code}})["response"]["exists"],
            "1");
  // Creating under a used title is refused and must not turn into a join, since the real join on
  // the next line still has to report "1".
  EXPECT_EQ(Registered(Team(anna, "14", code, true)), "0");  // taken
  Json joined = Team(anna, "14", code, false);
  ASSERT_EQ(Registered(joined), "1") << joined.dump();
  ASSERT_EQ(joined["response"]["command"].size(), 2u);
  // The creator is expected at index 0, so members are listed with the founder before those who
  // join later.
  EXPECT_EQ(joined["response"]["command"][0]["user_id"], demoId);

  Json info = Info(anna, "14")["response"];
  EXPECT_EQ(info["command_title"], code);
  EXPECT_EQ(info["command_creator_user_id"], demoId);
  EXPECT_EQ(info["command"].size(), 2u);

  // The creator gets 4 while the other member may leave. Leaving clears the member's own view of
  // the team, and a second attempt gives 11 because no registration is left.
  EXPECT_EQ(Code(Post(demo, OpCode::unregister_from_play, {{"play_id", "14"}})), 4);
  EXPECT_EQ(Code(Post(anna, OpCode::unregister_from_play, {{"play_id", "14"}})), 0);
  EXPECT_EQ(Info(anna, "14")["response"]["command_title"], "");
  EXPECT_EQ(Code(Post(anna, OpCode::unregister_from_play, {{"play_id", "14"}})), 11);
}

TEST_F(PlaysServerTest, ATeamCodeOfTwoHundredCharactersIsRefused) {
  HttpSession s;
  ASSERT_EQ(Code(LoginDemo(s)), 0);
  // The length limit must hold both in the title check and in the registration itself, as a client
  // could send the second without the first. The empty title is refused by the check too.
  const std::string longCode(200, 'a');
  EXPECT_EQ(Code(Post(s, OpCode::check_command_title, {{"play_id", "14"}, {"command_title", longCode}})), 4);
  EXPECT_EQ(Code(Post(s, OpCode::check_command_title, {{"play_id", "14"}, {"command_title", ""}})), 4);
  EXPECT_EQ(Code(Team(s, "14", longCode, true)), 4);
  // Unlike the forms built by Team, this one has no create_command, so it does not say whether to
  // create or join, and it is refused with 4.
  EXPECT_EQ(Code(Register(s, {{"play_id", "14"}, {"command_title", "x"}, {"quiz_result", "[]"}})), 4);
}

TEST_F(PlaysServerTest, ADonationLocksTheNextOneAndMultiRegistrationCounts) {
  HttpSession s;
  SignIn(s, Who::Premium);
  Json first = Simple(s, "20");
  ASSERT_EQ(Registered(first), "1") << first.dump();
  // The wait must read 75 in the first reply, in the refused second one and in the info reply. A
  // refused attempt therefore may not lengthen it, and a page opened later sees the same value.
  EXPECT_EQ(first["response"]["allow_register_after"], "75");
  EXPECT_EQ(first["response"]["progress_current"], "4000");
  Json second = Simple(s, "20");
  EXPECT_EQ(Registered(second), "0");
  EXPECT_EQ(second["response"]["allow_register_after"], "75");
  EXPECT_EQ(Info(s, "20")["response"]["allow_register_after"], "75");

  // This kind may be entered again at once, so the wait is "0" each time and only the count grows:
  // "1" after the first pass, "2" after the second. The number is turned into text because the
  // reply carries it as a string.
  for (int n = 1; n <= 2; ++n) {
    Json r = Simple(s, "15");
    ASSERT_EQ(Registered(r), "1") << r.dump();
    EXPECT_EQ(r["response"]["registers_count"], std::to_string(n));
    EXPECT_EQ(r["response"]["allow_register_after"], "0");
  }
  EXPECT_EQ(Info(s, "15")["response"]["registers_count"], "2");
}

TEST_F(PlaysServerTest, OptingOutOfASimplePlayFreesIt) {
  HttpSession s;
  SignIn(s, Who::Premium);
  ASSERT_EQ(Registered(Simple(s, "21")), "1");
  // The refused repeat shows that the registration was in force, so the success after opting out
  // is due to the opting out.
  EXPECT_EQ(Registered(Simple(s, "21")), "0");
  ASSERT_EQ(Code(Post(s, OpCode::unregister_from_play, {{"play_id", "21"}})), 0);
  bool mine = false;
  // The play must also leave the home page list, not only become free for a new registration.
  const Json myPlays = Get(s, OpCode::home_page)["response"]["my_plays"];
  for (const auto& p : myPlays) mine = mine || p["id"] == "21";
  EXPECT_FALSE(mine);
  EXPECT_EQ(Registered(Simple(s, "21")), "1");
}

TEST_F(PlaysServerTest, AnIncompleteProfileAndAFinishedPlayAreRefused) {
  HttpSession guest, demo;
  SignIn(guest, Who::Guest);
  // Both refusals arrive as ordinary replies with "0", not as error codes. The guest stands for
  // the incomplete profile, and play 16 is listed as finished in the catalogue cases above.
  EXPECT_EQ(Registered(Simple(guest, "22")), "0");
  ASSERT_EQ(Code(LoginDemo(demo)), 0);
  EXPECT_EQ(Registered(Simple(demo, "16")), "0");
}

}  // namespace
}  // namespace devserver_test
