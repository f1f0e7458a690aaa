// The own profile against a fake transport: what a get_my_info reply shows, what an edit sends,
// and the order and the stops of the account deletion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/my_info_request.h"
#include "core/silent_login.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/toggle.h"
#include "tests/core/request_fixture.h"
#include "ui/builders.h"
#include "ui/pickers.h"

namespace lumora::test {
namespace {

// Builds a profile page by hand and drives it through a fake transport. SetUp creates the widgets
// and hands them to MyInfoRequest, AnswerProfile sends the request and feeds it a reply, and the
// tests then read the widgets or the next pending request. The widgets belong to the scene; the
// pointers here just refer to them.
class MyInfoTest : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    // The id does not come with the reply: RegistrationId shows "(User ID: 42)" from this value.
    Server::SetUserId("42");
    auto& root = scene->Root().CreateChild("Profile");
    const auto& theme = ui::DefaultTheme();
    profile = &root.AddComponent<MyInfoRequest>();
    // Labels under this node are filled by name: one whose node is called like a key of the reply,
    // such as "plays_count", gets that key's value. Renaming a node here would cut it off from its
    // key.
    profile->labelsRoot = &root;
    profile->UserNameText = &LabelNode(root, "UserNameText");
    profile->CityText = &LabelNode(root, "CityText");
    profile->JobText = &LabelNode(root, "JobText");
    profile->HobbyText = &LabelNode(root, "HobbyText");
    profile->EditHobby = &LabelNode(root, "EditHobby");
    profile->RegistrationPhone = &LabelNode(root, "RegistrationPhone");
    profile->RegistrationId = &LabelNode(root, "RegistrationId");
    birthday = &LabelNode(root, "birthday");
    sex = &LabelNode(root, "sex");
    plays = &LabelNode(root, "plays_count");
    instagram = &LabelNode(root, "instagram");
    unrelated = &LabelNode(root, "Caption", "Город");
    // The label sits under an inactive parent, which proves that the search for labels does not
    // skip hidden branches.
    hidden = &LabelNode(root.CreateChild("Hidden"), "good_deals_count");
    hidden->GetNode().Parent()->SetActive(false);
    profile->InputUserSername = &FieldNode(root, "Surname");
    profile->InputUserName = &FieldNode(root, "Name");
    profile->InputUserMiddle = &FieldNode(root, "Middle");
    profile->InputInstagram = &FieldNode(root, "Instagram");
    profile->GenderMale = &root.CreateChild("Male").AddComponent<engine::Toggle>();
    profile->GenderFemale = &root.CreateChild("Female").AddComponent<engine::Toggle>();
    // Gives each picker a label of its own, named after it with "Btn" added; the tests read the
    // chosen text there through OutSideText.
    auto picker = [&](const char* name, std::vector<PickerData> data) {
      auto& p = ui::BuildPicker(root, name, std::move(data), theme);
      p.SetOutSideText(&LabelNode(root, std::string(name) + "Btn"));
      return &p;
    };
    profile->dayPicker = picker("Day", DayPickerData());
    profile->monthPicker = picker("Month", MonthPickerData());
    profile->yearPicker = picker("Year", YearPickerData());
    profile->cityPicker = picker("City", {{"Город", "0"}, {"Москва", "1"}, {"Казань", "5"}});
    profile->jobPicker = picker("Job", {{"Сфера деятельности", "0"}, {"Студент", "1"}, {"Финансы", "7"}});
    profile->hobbyPicker = &ui::BuildMultiSelect(root, "Hobby", Hobbies(), theme);
    lists = &root.AddComponent<CitiesAndHobbyInfoReq>();
    // Marks the picker lists as already there, so a profile reply fills the pickers at once. When
    // this is false the profile sends a request for the lists first, and Only() would find that
    // one.
    lists->DataIsLoaded = true;
    profile->PickersData = lists;
    // Keeps what the page would draw, so the tests can compare the photos shown with the full set
    // in addedPhotos.
    profile->showPhotos = [this](const std::vector<MyInfoRequest::Photo>& shown, bool more) {
      shownPhotos = shown;
      moreButton = more;
    };
    Frame();
  }

  // The ids do not follow the positions: item 3 has id "7" and item 4 has id "10". A mix-up of
  // index and id therefore changes the result of the hobby tests.
  static std::vector<PickerData> Hobbies() {
    return {{"Спорт", "1"}, {"Музыка", "3"}, {"Чтение", "5"}, {"Кулинария", "7"}, {"Танцы", "10"}};
  }
  engine::Label& LabelNode(engine::Node& parent, const std::string& name, const std::string& text = "") {
    return parent.CreateChild(name).AddComponent<engine::Label>(text);
  }
  engine::InputField& FieldNode(engine::Node& parent, const std::string& name) {
    auto& node = parent.CreateChild(name);
    auto& f = node.AddComponent<engine::InputField>();
    f.SetTextComponent(&node.CreateChild("Text").AddComponent<engine::Label>());
    return f;
  }

  // A whole reply; `extra` replaces or adds keys (raw JSON members; the last of a key counts).
  static std::string Reply(const std::string& extra = "") {
    std::string base =
        R"("first_name":"%D0%98%D0%B2%D0%B0%D0%BD","surname":"%D0%9F%D0%B5%D1%82%D1%80%D0%BE%D0%B2",)"
        R"("middle_name":"","sex":"1","birthday":"638928000","city_id":"5","job_id":"7","hobby_id":"7,3",)"
        R"("instagram":"ivan%2Ep","photo_url":"","plays_count":"4","subscriptions_count":"1",)"
        R"("subscribers_count":"2","good_deals_count":"3","phone":"%2B79990000001","photos":[])";
    // `extra` is appended without removing the key it replaces. Passing "sex":"0" leaves both
    // members in the text, and the later one decides. It must come without braces or a leading
    // comma.
    return "{" + (extra.empty() ? base : base + "," + extra) + "}";
  }
  void AnswerProfile(const std::string& extra = "") {
    profile->RequestData();
    size_t i = Only();
    // A failed ASSERT leaves just this helper; the test that called it carries on with a profile
    // that was not answered.
    ASSERT_EQ(Wire(i), "12");
    Ok(i, Reply(extra));
  }

  MyInfoRequest* profile = nullptr;
  CitiesAndHobbyInfoReq* lists = nullptr;
  engine::Label *birthday = nullptr, *sex = nullptr, *plays = nullptr, *instagram = nullptr,
                *unrelated = nullptr, *hidden = nullptr;
  std::vector<MyInfoRequest::Photo> shownPhotos;
  bool moreButton = false;
};

// ---------------------------------------------------------------- the reply's label rules

struct NameCase {
  const char* name;
  const char* members;  // JSON members that replace the reply's names
  const char* shown;
};

class ProfileNameTest : public MyInfoTest, public ::testing::WithParamInterface<NameCase> {};

// The surname comes first, then the first name, then the middle name. The first two bring a line
// break along when they are not empty, the middle name brings none: "A" and "C" give "A\nC\n",
// while a lone "D" stays "D".
TEST_P(ProfileNameTest, NamesAreUnescapedOneALineWithoutATrailingBreak) {
  const auto& c = GetParam();
  AnswerProfile(c.members);
  EXPECT_EQ(profile->UserNameText->GetText(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProfileNameTest,
    ::testing::Values(NameCase{"All", R"("surname":"A%20B","first_name":"C","middle_name":"D")", "A B\nC\nD"},
                      // The first name's break stays even without a middle name.
                      NameCase{"NoMiddle", R"("surname":"A","first_name":"C","middle_name":"")", "A\nC\n"},
                      NameCase{"OnlyMiddle", R"("surname":"","first_name":"","middle_name":"D")", "D"},
                      NameCase{"None", R"("surname":"","first_name":"","middle_name":"")", ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MyInfoTest, LabelsNamedByKeyShowTheReply) {
  AnswerProfile();
  // 638928000 is 1990-04-01 00:00 UTC.
  EXPECT_EQ(birthday->GetText(), "01.04.1990");
  EXPECT_EQ(profile->dayPicker->OutSideText()->GetText(), "01");
  // Item 0 is the placeholder, so the index equals the month's number and April is 4.
  EXPECT_EQ(profile->monthPicker->SelectedIndex(), 4);
  EXPECT_EQ(profile->yearPicker->OutSideText()->GetText(), "1990");
  // The date makes the full round from seconds to three pickers and back. A shift by a time zone
  // would show here as a different number, and saving an untouched form would then move the
  // birthday.
  EXPECT_EQ(profile->GetDate(), "638928000");  // what an untouched form sends back
  EXPECT_EQ(sex->GetText(), "M");
  EXPECT_TRUE(profile->GenderMale->IsOn());
  EXPECT_FALSE(profile->GenderFemale->IsOn());
  EXPECT_EQ(plays->GetText(), "4");
  EXPECT_EQ(instagram->GetText(), "ivan.p");
  EXPECT_EQ(hidden->GetText(), "3");         // hidden labels too
  EXPECT_EQ(unrelated->GetText(), "Город");  // no such key: left alone
  EXPECT_EQ(profile->InputUserSername->GetText(), "Петров");
  EXPECT_EQ(profile->InputUserName->GetText(), "Иван");
  EXPECT_EQ(profile->RegistrationPhone->GetText(), "+79990000001");
  EXPECT_EQ(profile->RegistrationId->GetText(), "(User ID: 42)");
}

TEST_F(MyInfoTest, FemaleProfileTurnsTheFemaleToggleOn) {
  // The male toggle is on beforehand, so the reply has to switch it off as well as turn the female
  // one on.
  profile->GenderMale->SetIsOn(true);
  AnswerProfile(R"("sex":"0")");
  EXPECT_EQ(sex->GetText(), "Ж");
  EXPECT_FALSE(profile->GenderMale->IsOn());
  EXPECT_TRUE(profile->GenderFemale->IsOn());
}

// The number 4 takes the place of the text "4". The reply is dropped before anything is written,
// so even the name, which is well formed, does not reach its label. The page thus shows no
// half-filled state.
TEST_F(MyInfoTest, ACounterThatIsNotTextEndsTheReplyBeforeTheLabels) {
  AnswerProfile(R"("plays_count":4)");
  EXPECT_EQ(plays->GetText(), "");
  EXPECT_EQ(profile->UserNameText->GetText(), "");
}

// The reply's order does not matter: "7,3" turns on the items with ids 3 and 7, and both the
// labels and SelectedIds follow the order of the list.
TEST_F(MyInfoTest, HobbiesAreJoinedInListOrderAndTurnedOn) {
  AnswerProfile();  // hobby_id "7,3": the list holds 3 before 7
  EXPECT_EQ(profile->HobbyText->GetText(), "Музыка, Кулинария");
  EXPECT_EQ(profile->EditHobby->GetText(), "Музыка, Кулинария");
  EXPECT_EQ(profile->hobbyPicker->SelectedIds(), "3,7");
  EXPECT_EQ(profile->CityText->GetText(), "Казань");
  EXPECT_EQ(profile->cityPicker->SelectedIndex(), 2);
  EXPECT_EQ(profile->JobText->GetText(), "Финансы");
  EXPECT_EQ(profile->jobPicker->selectedData.id, "7");
}

TEST_F(MyInfoTest, PickerListsArrivingAfterTheProfileFillTheFieldsThen) {
  lists->DataIsLoaded = false;
  AnswerProfile();
  EXPECT_EQ(Wire(Only()), "7");  // the profile asked for the lists
  EXPECT_EQ(profile->CityText->GetText(), "");
  // The reply to the profile is long finished at this point. InitFields works from what the
  // profile kept of it, which is why "Казань" appears without a second profile request.
  profile->InitFields();  // the lists' reply, as the page wires it
  EXPECT_EQ(profile->CityText->GetText(), "Казань");
}

TEST_F(MyInfoTest, ThreePhotosAreShownAndTheMoreButtonOnlyFromThree) {
  // Builds the photos member with ids 1 to n, so photos(2) holds id "1" with url "u1" and id "2"
  // with url "u2", separated by one comma.
  auto photos = [](int n) {
    std::string list;
    for (int i = 1; i <= n; ++i)
      list += (i > 1 ? "," : "") + std::string(R"({"id":")") + std::to_string(i) + R"(","url":"u)" +
              std::to_string(i) + R"("})";
    return R"("photos":[)" + list + "]";
  };
  AnswerProfile(photos(5));
  ASSERT_EQ(shownPhotos.size(), 3u);
  EXPECT_EQ(shownPhotos[0].id, "1");
  EXPECT_EQ(shownPhotos[2].url, "u3");
  EXPECT_TRUE(moreButton);
  // The cut to three concerns the display; the whole set of five is kept.
  EXPECT_EQ(profile->addedPhotos.size(), 5u);
  // A second reply replaces the photos of the first instead of adding to them, and it takes the
  // button away again.
  AnswerProfile(photos(2));
  EXPECT_EQ(shownPhotos.size(), 2u);
  EXPECT_FALSE(moreButton);
}

// ---------------------------------------------------------------- editing

TEST_F(MyInfoTest, SaveSendsTheFormAndReloadsAfterTheThanks) {
  AnswerProfile();
  // The blanks around the name are trimmed before it is encoded, so no %20 appears in the expected
  // value.
  profile->InputUserMiddle->SetText("  Сергеевич ");
  // Adds to the selection and does not replace it: the reply turned on 3 and 7, item 4 has id
  // "10", and the form sends "3,7,10" with its commas encoded as %2C.
  profile->hobbyPicker->SetByIndex(4);
  profile->SaveData();
  size_t i = Only();
  EXPECT_EQ(Wire(i), "18");
  EXPECT_FALSE(IsGet(i));
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(DataOf(i), (Pairs{{"first_name", "%D0%98%D0%B2%D0%B0%D0%BD"},
                              {"surname", "%D0%9F%D0%B5%D1%82%D1%80%D0%BE%D0%B2"},
                              {"middle_name", "%D0%A1%D0%B5%D1%80%D0%B3%D0%B5%D0%B5%D0%B2%D0%B8%D1%87"},
                              {"sex", "1"},
                              {"birthday", "638928000"},
                              {"instagram", "ivan.p"},
                              {"city_id", "5"},
                              {"job_id", "7"},
                              {"hobby_id", "3%2C7%2C10"}}));
  Ok(i, R"({"my_fio":"x"})");
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Спасибо!");
  // The reload is already pending although no button of the thanks popup was pressed.
  EXPECT_EQ(Wire(Only()), "12");
}

TEST_F(MyInfoTest, ADateThatDoesNotExistIsNotSent) {
  AnswerProfile();
  // Index and number agree because of the placeholder at 0, so this is 31 February, with the year
  // 1990 left from the reply.
  profile->dayPicker->SetByIndex(31);
  profile->monthPicker->SetByIndex(2);
  profile->SaveData();  // the pickers' own check says why
  EXPECT_TRUE(Pending().empty());
}

// ---------------------------------------------------------------- sign-out and deletion

TEST_F(MyInfoTest, LogoutAsksThenSignsOutOnTheReply) {
  profile->Logout();
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Выход из учетной записи");
  EXPECT_TRUE(shell.popups[0].TwoButtons);
  EXPECT_TRUE(Pending().empty());
  shell.Press(0);
  size_t i = Only();
  EXPECT_EQ(Wire(i), "9");
  EXPECT_TRUE(IsGet(i));
  // Sending the request is not enough; the local sign-out waits for the reply.
  EXPECT_FALSE(shell.Saw("logout"));
  Ok(i);
  EXPECT_TRUE(shell.Saw("logout"));
}

// Every success starts the next request, so the loop finds the following step in the next Only().
// The sign-out of the app may come after the last reply and no sooner, since the earlier steps
// still need the session.
TEST_F(MyInfoTest, DeletionSendsFourRequestsEachAfterThePreviousSucceeded) {
  profile->OnDeleteAccountClick();
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].infoText, "Удалить аккаунт безвозвратно?");
  shell.Press(0);
  // Wire number, and whether the request is a GET: the first three are not, the last one is the
  // same request that Logout sends.
  const std::vector<std::pair<std::string, bool>> steps = {
      {"79", false}, {"80", false}, {"81", false}, {"9", true}};
  for (const auto& [wire, get] : steps) {
    size_t i = Only();  // never two at once
    EXPECT_EQ(Wire(i), wire);
    EXPECT_EQ(IsGet(i), get) << wire;
    EXPECT_TRUE(DataOf(i).empty()) << wire;
    EXPECT_FALSE(shell.Saw("logout"));
    Ok(i);
  }
  EXPECT_TRUE(shell.Saw("logout"));
  EXPECT_TRUE(Pending().empty());
}

TEST_F(MyInfoTest, ASilentSignInInTheMiddleOfTheDeletionRepeatsThatStepAndGoesOn) {
  // As the silent sign-in does once it signed in again: the refused request goes out again.
  SilentLogin::TrySilentLogin = [](BaseRequest& r) { r.Resend(r.CurrentRequest()); };
  // The hook is static and would stay set for the tests after this one. The destructor puts it
  // back even when a failed assertion leaves the test early.
  struct Restore {
    ~Restore() { SilentLogin::TrySilentLogin = nullptr; }
  } restore;
  profile->DeleteAccount();
  Ok(Only());
  // The second step is refused, the hook sends it again, and the repeated "80" has to lead on to
  // "81" just as the first attempt would have. The chain neither starts over nor skips a step.
  Error(Only(), 7);
  size_t again = Only();
  EXPECT_EQ(Wire(again), "80");
  Ok(again);
  EXPECT_EQ(Wire(Only()), "81");
  EXPECT_TRUE(profile->Deleting());
}

struct StopCase {
  const char* name;
  int failingStep;  // 0 migration .. 3 logout
  bool signedOut;   // only once the account is gone
};

class DeletionStopTest : public MyInfoTest, public ::testing::WithParamInterface<StopCase> {};

// The loop lets the steps before the failing one succeed: with failingStep 2, "79" and "80" are
// answered and "81" gets the error. DeleteAccount is called directly, so no question popup has to
// be pressed first.
TEST_P(DeletionStopTest, AnErrorIsShownAndNothingFollows) {
  const auto& c = GetParam();
  bool stopped = false;
  profile->OnDeleteStopped.Listen([&stopped] { stopped = true; });
  profile->DeleteAccount();
  for (int step = 0; step < c.failingStep; ++step) Ok(Only());
  size_t popupsBefore = shell.popups.size();
  Error(Only(), 4);
  EXPECT_TRUE(Pending().empty());
  EXPECT_GT(shell.popups.size(), popupsBefore);  // the error's text
  // The two outcomes exclude each other. Up to the deletion itself an error stops the chain and
  // the user stays signed in; after it the account is gone, so a failed logout request still signs
  // out and does not count as stopped.
  EXPECT_EQ(shell.Saw("logout"), c.signedOut);
  EXPECT_EQ(stopped, !c.signedOut);
  EXPECT_FALSE(profile->Deleting());
}

INSTANTIATE_TEST_SUITE_P(Steps, DeletionStopTest,
                         ::testing::Values(StopCase{"Migration", 0, false}, StopCase{"Migration2", 1, false},
                                           StopCase{"DeleteAccount", 2, false}, StopCase{"Logout", 3, true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace lumora::test
