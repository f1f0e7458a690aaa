// The sign-in steps against a fake transport: what each step checks, sends and stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/countries_codes.h"
#include "account/login_controller.h"
#include "account/login_request.h"
#include "account/recovery.h"
#include "account/sign_in_steps.h"
#include "core/app_data.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "tests/core/request_fixture.h"

namespace lumora::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Shared fixture for the steps below. Field() and Label() add a component to a fresh child of the
// scene root and return a reference, so the scene owns it and the tests keep plain pointers.
class SignInTest : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    // Belarus sits at index 1 but has id "3", so a lookup that returned a position instead of the
    // entry's id would fail.
    countries.Countries = {{"1", "Россия", "ru", "+7"}, {"3", "Беларусь", "by", "+375"}};
  }
  engine::InputField& Field(const std::string& name, const std::string& text = "") {
    auto& f = scene->Root().CreateChild(name).AddComponent<engine::InputField>();
    f.SetText(text);
    return f;
  }
  engine::Label& Label(const std::string& name, const std::string& text = "") {
    return scene->Root().CreateChild(name).AddComponent<engine::Label>(text);
  }
  // Values that no step in these tests types in, so an unwanted overwrite shows up as a difference
  // in ExpectCredentialsUnchanged().
  void StoreCredentials() {
    Server::SetUserPhone("+70000000000");
    Server::SetUserMail("old@lumora.test");
    Server::SetUserPassword("oldpass");
  }
  // Repeats the literals of StoreCredentials(); change the two together.
  void ExpectCredentialsUnchanged() {
    EXPECT_EQ(Server::UserPhone(), "+70000000000");
    EXPECT_EQ(Server::UserMail(), "old@lumora.test");
    EXPECT_EQ(Server::UserPassword(), "oldpass");
  }
  // Gives "" when no popup was shown, because back() on an empty vector is undefined. A missing
  // popup then fails as an ordinary text mismatch.
  std::string LastPopupText() const { return shell.popups.empty() ? "" : shell.popups.back().infoText; }
  CountriesCodes countries;
};

// ---------------------------------------------------------------- registration input checks

struct RegisterCase {
  // Becomes the suffix of the generated test name, so it must be unique within the suite and made
  // of plain letters and digits.
  const char* name;
  const char* code;
  const char* number;
  const char* password;
  const char* popup;  // "" when register is sent
};

// WithParamInterface adds GetParam() to a fixture that already has its own base class.
class RegisterInputTest : public SignInTest, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(RegisterInputTest, ChecksTheTypedNumberAndThePasswordLength) {
  const auto& c = GetParam();
  auto& reg = Add<RegisterPhoneMailRequest>("Register");
  reg.CountriesCodesHolder = &countries;
  reg.RegisterPhoneCode = &Label("Code", c.code);
  reg.RegisterPhoneNumber = &Field("Number", c.number);
  reg.RegisterPassword1 = &Field("Password", c.password);
  reg.TryRegister();
  // Tests the first character: the terminating zero of "" is false, which selects the branch for a
  // request that went out.
  if (*c.popup) {
    EXPECT_TRUE(http.sent.empty());
    // An assertion that stops the test, since the lines below index popups[0].
    ASSERT_EQ(shell.popups.size(), 1u);
    EXPECT_EQ(shell.popups[0].title, "Ошибка");
    EXPECT_EQ(shell.popups[0].infoText, c.popup);
    EXPECT_EQ(shell.popups[0].MainBtnTitle, "OK");
    EXPECT_FALSE(shell.popups[0].TwoButtons);
  } else {
    ASSERT_EQ(http.sent.size(), 1u);
    EXPECT_EQ(Wire(0), "3");
    EXPECT_TRUE(shell.popups.empty());
  }
}

// Pairs on both sides of each limit. The country code does not count towards the number:
// "+3752912" has eight characters and is refused, while "+791612" has seven and passes. The
// password is measured in characters, not bytes: "парол" takes ten bytes in UTF-8 but is five
// letters long and is refused, while the six letters of "пароль" pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterInputTest,
    ::testing::Values(
        RegisterCase{"FourDigitNumber", "+7", "9161", "secret1", "Введите номер телефона"},
        RegisterCase{"FourDigitsAfterALongCode", "+375", "2912", "secret1", "Введите номер телефона"},
        RegisterCase{"FiveDigitNumber", "+7", "91612", "secret1", ""},
        RegisterCase{"FiveCharacterPassword", "+7", "9161234567", "abcde", "Пароль меньше 6 символов"},
        RegisterCase{"SixCharacterPassword", "+7", "9161234567", "abcdef", ""},
        RegisterCase{"FiveCyrillicLetters", "+7", "9161234567", "пароль", ""},
        RegisterCase{"FiveCyrillicLettersShort", "+7", "9161234567", "парол", "Пароль меньше 6 символов"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---------------------------------------------------------------- registration replies

class RegisterTest : public SignInTest {
 protected:
  // The base SetUp() must come first, as it prepares the scene and the country list that the lines
  // below use.
  void SetUp() override {
    SignInTest::SetUp();
    reg = &Add<RegisterPhoneMailRequest>("Register");
    reg->CountriesCodesHolder = &countries;
    reg->RegisterPhoneCode = &Label("Code", "+7");
    reg->RegisterPhoneNumber = &Field("Number", "9161234567");
    reg->RegisterPassword1 = &Field("Password", "secret1");
    reg->OnRegistered.Listen([this] { ++registered; });
  }
  RegisterPhoneMailRequest* reg = nullptr;
  // Counts how often OnRegistered was raised, so a repeated event is caught as well as a missing
  // one.
  int registered = 0;
};

// The whole list is compared, so an extra key, such as the plain password, or a changed order
// fails. The plus of the phone travels as %2B because a bare plus in form data reads as a space.
// "+7" is looked up in the country list and gives id "1".
TEST_F(RegisterTest, SendsTheFullPhoneTheCountryAndTheDigestOnly) {
  reg->TryRegister();
  EXPECT_EQ(DataOf(Only()), (Pairs{{"phone", "%2B79161234567"},
                                   {"country_id", "1"},
                                   {"password", Server::MD5Hash("secret1")},
                                   {"os", "1"}}));
  EXPECT_FALSE(IsGet(0));
}

// For a guest the id goes in front of the usual fields, which moves country_id from index 1 to
// index 2. "+999" is not in the list, so its id is empty, yet the key is still sent and the
// request is not held back.
TEST_F(RegisterTest, AGuestSendsItsGuestIdAndACodeWithoutCountrySendsAnEmptyId) {
  AppData::SetGuestMode(true);
  dynamic_cast<engine::Label*>(reg->RegisterPhoneCode)->SetText("+999");
  reg->TryRegister();
  auto data = DataOf(Only());
  EXPECT_EQ(data.front(), (std::pair<std::string, std::string>{"guest_id", AppData::GetGuestUserId()}));
  EXPECT_EQ(data[2], (std::pair<std::string, std::string>{"country_id", ""}));
}

// Registration counts as done even though the reply still asks for an SMS. The phone is stored in
// its readable form with the plus, not as the encoded text that was sent.
TEST_F(RegisterTest, SuccessStoresThePhoneAndThePasswordInTheCredentialStore) {
  AppData::SetGuestMode(true);
  reg->TryRegister();
  Ok(Only(), R"({"user_id":"6","sms_required":1})");
  EXPECT_EQ(registered, 1);
  EXPECT_FALSE(AppData::GuestMode());
  EXPECT_TRUE(Server::IsUserLogined());
  EXPECT_EQ(Server::UserPhone(), "+79161234567");
  EXPECT_EQ(credentials->Get("user_pass"), "secret1");
  // The password must not also land in the ordinary preferences, which are a separate store from
  // the credentials.
  EXPECT_FALSE(prefs->GetString("user_pass").has_value());
}

// Error 12 is handled without a popup: a sign-out request goes out, and its success triggers the
// registration again. OnRegistered is raised once for the whole chain.
TEST_F(RegisterTest, AlreadySignedInSignsOutThenRegistersAgainWithTheSameData) {
  reg->TryRegister();
  // Copied before the error reply, so the repeated request can be compared with it field by field.
  auto first = DataOf(Only());
  Error(Only(), 12);
  size_t logout = Only();
  EXPECT_EQ(Wire(logout), "9");
  EXPECT_TRUE(IsGet(logout));
  EXPECT_TRUE(shell.popups.empty());
  Ok(logout);
  size_t again = Only();
  EXPECT_EQ(Wire(again), "3");
  EXPECT_EQ(DataOf(again), first);
  Ok(again, R"({"user_id":"6"})");
  EXPECT_EQ(registered, 1);
}

// The sign-out and repeat happen once per attempt. Without that limit a server that keeps
// answering 12 would make the two requests alternate endlessly.
TEST_F(RegisterTest, ASecondAlreadySignedInEndsWithItsPopupInsteadOfARound) {
  reg->TryRegister();
  Error(Only(), 12);
  Ok(Only());  // logout
  Error(Only(), 12);
  EXPECT_TRUE(Pending().empty());
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].infoText, "Вы уже вошли");
}

// An error other than 12 ends the attempt: one popup, no follow-up request and no OnRegistered.
// The scene-wide error event stays silent too, so a listener there cannot react to the same error
// a second time.
TEST_F(RegisterTest, OtherErrorsShowTheirTextAndLeaveTheCredentials) {
  StoreCredentials();
  int sceneErrors = 0;
  reg->SceneEventsGroup.ServerAnsweredWithError.Listen([&] { ++sceneErrors; });
  reg->TryRegister();
  Error(Only(), 7);  // no silent sign-in either
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].infoText, "Вы не залогинены");
  EXPECT_TRUE(Pending().empty());
  EXPECT_EQ(sceneErrors, 0);
  EXPECT_EQ(registered, 0);
  ExpectCredentialsUnchanged();
}

// The password to store has to be captured when the request is sent. By the time the first reply
// arrives the field already reads "second2", so reading it then would store a password the server
// did not receive with that request.
TEST_F(RegisterTest, EachReplyStoresThePasswordItsRequestSent) {
  reg->TryRegister();
  size_t first = Only();
  dynamic_cast<engine::InputField*>(reg->RegisterPassword1)->SetText("second2");
  reg->TryRegister();
  // The newest request is last in the pending list, while the first one is still waiting in front
  // of it.
  size_t second = Pending().back();
  ASSERT_EQ(Pending().size(), 2u);
  Ok(first, R"({"user_id":"6","sms_required":1})");
  EXPECT_EQ(Server::UserPassword(), "secret1");
  Ok(second, R"({"user_id":"6","sms_required":1})");
  EXPECT_EQ(Server::UserPassword(), "second2");
  EXPECT_EQ(registered, 2);
}

// The label's own node serves as the view here, so one object shows both effects: the text copied
// from the password field and the node switched on and off.
TEST_F(RegisterTest, ThePlainViewFollowsThePassword) {
  auto& plain = Label("Plain");
  reg->RegisterPasswordUnhiden = &plain;
  reg->unhidenView = &plain.GetNode();
  reg->ShowPassword(true);
  EXPECT_TRUE(plain.GetNode().ActiveSelf());
  EXPECT_EQ(plain.GetText(), "secret1");
  reg->ShowPassword(false);
  EXPECT_FALSE(plain.GetNode().ActiveSelf());
}

// ---------------------------------------------------------------- password step

struct LoginReplyCase {
  const char* name;
  const char* reply;
  const char* event;
  // Compared for the "info" and "home" cases; the SMS case leaves it unchecked.
  bool fullyRegistered;
};

// Serves both TEST_P and TEST_F. The TEST_F cases run without a parameter and must not call
// GetParam(), which aborts when none is set.
class PasswordStepTest : public SignInTest, public ::testing::WithParamInterface<LoginReplyCase> {
 protected:
  void SetUp() override {
    SignInTest::SetUp();
    login = &Add<LoginWithMailReq>("Login");
    login->LoginCode = &Label("Code", "+7");
    login->LoginPhone = &Field("Number", "9990000001");
    login->phone = &Label("Shown");
    // Left empty on purpose of the payload check: the email key is still sent, with an empty
    // value.
    login->mail = &Field("Mail");
    login->pass = &Field("Pass", "secret1");
    login->OnSmsRequired.Listen([this] { events.push_back("sms"); });
    login->OnInfoRequired.Listen([this] { events.push_back("info"); });
    login->OnGoToHomePage.Listen([this] { events.push_back("home"); });
  }
  LoginWithMailReq* login = nullptr;
  // Keeps the events in order of arrival, so a reply that raises two steps, or one step twice,
  // does not pass.
  std::vector<std::string> events;
};

TEST_P(PasswordStepTest, StoresTheCredentialsAndChoosesTheNextStep) {
  const auto& c = GetParam();
  AppData::SetGuestMode(true);
  // Init() joins the code label and the typed number, here "+7" and "9990000001", into the phone
  // label checked next.
  login->Init();
  EXPECT_EQ(login->phone->GetText(), "+79990000001");
  login->Login();
  EXPECT_EQ(DataOf(Only()), (Pairs{{"email", ""},
                                   {"phone", "%2B79990000001"},
                                   {"password", Server::MD5Hash("secret1")},
                                   {"os", "1"}}));
  Ok(Only(), c.reply);
  EXPECT_EQ(events, std::vector<std::string>{c.event});
  EXPECT_FALSE(AppData::GuestMode());
  EXPECT_EQ(Server::UserPhone(), "+79990000001");
  EXPECT_EQ(Server::UserPassword(), "secret1");
  // While an SMS is outstanding, the reply has not settled whether the profile is complete, so the
  // flag is not compared.
  if (std::string(c.event) != "sms") {
    EXPECT_EQ(Server::IsUserHasFullyRegidtred(), c.fullyRegistered);
  }
}

// The type of a value matters. sms_required must be the number 1: the text "1" leads to the home
// page. userinfo_required arrives as text, where "1" asks for the details, and both "0" and a
// missing key count as complete.
INSTANTIATE_TEST_SUITE_P(
    Replies, PasswordStepTest,
    ::testing::Values(LoginReplyCase{"SmsRequired", R"({"user_id":"4","sms_required":1})", "sms", false},
                      LoginReplyCase{"InfoRequired", R"({"user_id":"3","userinfo_required":"1"})", "info",
                                     false},
                      LoginReplyCase{"Complete", R"({"user_id":"1","userinfo_required":"0"})", "home", true},
                      LoginReplyCase{"NoUserinfoKeyCountsAsComplete", R"({"user_id":"1"})", "home", true},
                      LoginReplyCase{"SmsRequiredAsTextIsNotOne", R"({"sms_required":"1"})", "home", true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The typed number and password differ from the stored ones, so storing them before the reply,
// instead of on success, would be noticed here.
TEST_F(PasswordStepTest, AWrongPasswordChangesNoStoredCredential) {
  StoreCredentials();
  login->Login();
  Error(Only(), 3);
  ExpectCredentialsUnchanged();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(LastPopupText(), "Неправильные логин/тел/пароль");
}

// Two taps before the first reply (or a field edited meanwhile): each reply stores what its own
// request sent, never an emptied or a later value.
TEST_F(PasswordStepTest, EachReplyStoresThePasswordItsRequestSent) {
  login->Login();
  size_t first = Only();
  // Edits the field while the first request is under way; its reply must still store "secret1".
  login->pass->SetText("second2");
  login->Login();
  size_t second = Pending().back();
  ASSERT_EQ(Pending().size(), 2u);
  Ok(first, R"({"user_id":"1"})");
  EXPECT_EQ(Server::UserPassword(), "secret1");
  Ok(second, R"({"user_id":"1"})");
  EXPECT_EQ(Server::UserPassword(), "second2");
  EXPECT_EQ(events, (std::vector<std::string>{"home", "home"}));
}

// Sending() spans the whole attempt, quiet retries included, and not just one request. It turns
// false after an error reply and after a success alike.
TEST_F(PasswordStepTest, WaitsForItsReplyAndOnlyThen) {
  EXPECT_FALSE(login->Sending());
  login->Login();
  EXPECT_TRUE(login->Sending());
  Unreachable(Only());  // a quiet retry follows: still on its way
  EXPECT_TRUE(login->Sending());
  // Lets the retry delay run out, so that the repeated request is there to be answered with the
  // error.
  Wait(1.1);
  Error(Only(), 3);
  EXPECT_FALSE(login->Sending());
  login->Login();
  Ok(Only(), R"({"user_id":"1"})");
  EXPECT_FALSE(login->Sending());
}

// ---------------------------------------------------------------- phone step

TEST_F(SignInTest, PhoneStepSendsNothingForAnEmptyNumber) {
  auto& phone = Add<PhoneRequest>("Phone");
  phone.PhoneCode = &Label("Code", "+7");
  phone.PhoneNo = &Field("Number");
  // The "+7" in the code label alone does not make a number; the check ends before a request is
  // built.
  phone.CheckPhone();
  EXPECT_TRUE(http.sent.empty());
}

struct PhoneReplyCase {
  const char* name;
  const char* reply;
  const char* event;  // "" when the reply ends its handling
};

class PhoneStepTest : public SignInTest, public ::testing::WithParamInterface<PhoneReplyCase> {};

// A known number leads to the password step, a free one to registration. A reply that fits neither
// raises no event.
TEST_P(PhoneStepTest, KnownNumbersGoToThePasswordOthersToRegistration) {
  const auto& c = GetParam();
  auto& phone = Add<PhoneRequest>("Phone");
  phone.PhoneCode = &Label("Code", "+7");
  phone.PhoneNo = &Field("Number", "9990000001");
  std::string event;
  phone.OnGoToLogin.Listen([&] { event = "login"; });
  phone.OnGoToRegister.Listen([&] { event = "register"; });
  phone.CheckPhone();
  EXPECT_EQ(Wire(Only()), "8");
  EXPECT_EQ(DataOf(Only()), (Pairs{{"phone", "%2B79990000001"}}));
  Ok(Only(), c.reply);
  EXPECT_EQ(event, c.event);
  // The phone is stored on the login path alone. For a free number it stays empty at this point;
  // the registration step stores it after its own success.
  EXPECT_EQ(Server::UserPhone(), event == "login" ? "+79990000001" : "");
}

// is_used must be a number: the text "1" is treated like a missing key, not like a used phone.
INSTANTIATE_TEST_SUITE_P(Replies, PhoneStepTest,
                         ::testing::Values(PhoneReplyCase{"Used", R"({"is_used":1})", "login"},
                                           PhoneReplyCase{"Free", R"({"is_used":0})", "register"},
                                           PhoneReplyCase{"UsedAsText", R"({"is_used":"1"})", ""},
                                           PhoneReplyCase{"Missing", R"({})", ""}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---------------------------------------------------------------- the page's own requests

class LoginRequestTest : public SignInTest {
 protected:
  // Creating LoginRequest empties the country list that the base SetUp() filled, so a test that
  // needs countries has to fill it again afterwards. The request reads the SMS code through the
  // controller, hence the link between them.
  void SetUp() override {
    SignInTest::SetUp();
    auto& node = scene->Root().CreateChild("Login");
    request = &node.AddComponent<LoginRequest>(&countries);
    controller = &node.AddComponent<LoginController>();
    controller->CountriesCodesHolder = &countries;
    controller->Sms = &Field("Sms");
    request->LoginController = controller;
    request->OnGetPhoneCodes.Listen([this] { ++rollers; });
    request->OnRegistrationConfirmed.Listen([this] { ++confirmed; });
  }
  LoginRequest* request = nullptr;
  LoginController* controller = nullptr;
  // Counts OnGetPhoneCodes, raised when the country list is ready to be shown.
  int rollers = 0;
  int confirmed = 0;
};

// The first call fetches the list; the second finds it filled, sends nothing and raises the event
// again. Callers can therefore rely on the event in both cases.
TEST_F(LoginRequestTest, TheCountryListIsEmptiedOnCreationAndFetchedOnce) {
  EXPECT_TRUE(countries.Countries.empty());
  request->GetCountries();
  EXPECT_TRUE(IsGet(Only()));
  EXPECT_EQ(Wire(Only()), "26");
  Ok(Only(), R"({"countries":[{"id":"1","title":"Россия","mnemo":"ru","code":"+7"},
                              {"id":"2","title":"Казахстан","mnemo":"kz"},
                              {"id":"3","title":"Беларусь","mnemo":"by","code":"+375"}]})");
  ASSERT_EQ(countries.Countries.size(), 2u);  // the one without a code is skipped
  // Kazakhstan has no code and is dropped, so Belarus moves up from position 2 to 1.
  EXPECT_EQ(countries.Countries[1].mnemo, "by");
  EXPECT_EQ(countries.GetIdByCode("+375"), "3");
  EXPECT_EQ(countries.GetIdByCode("+1"), "");
  EXPECT_EQ(rollers, 1);
  request->GetCountries();
  // http.sent keeps answered requests too, so a size of 1 proves that no second fetch was made.
  EXPECT_EQ(http.sent.size(), 1u);
  EXPECT_EQ(rollers, 2);
}

// A "countries" value that is text and not a list is ignored, and the event is held back so that
// no page is built from an empty list.
TEST_F(LoginRequestTest, ACountryReplyWithoutAListChangesNothing) {
  request->GetCountries();
  Ok(Only(), R"({"countries":"ru"})");
  EXPECT_TRUE(countries.Countries.empty());
  EXPECT_EQ(rollers, 0);
}

TEST_F(LoginRequestTest, TheControllerShowsTheChosenCountrysFlagAndCode) {
  std::vector<std::string> shown;
  // A static hook shared by all controllers. The lambda refers to the local vector, so the hook is
  // cleared at the end; a later call would otherwise write to a vector that is gone. Use EXPECT in
  // between, as a failed ASSERT would return before the reset.
  LoginController::ShowResourcePicture = [&](engine::Image&, const std::string& r) { shown.push_back(r); };
  auto& flag = scene->Root().CreateChild("Flag").AddComponent<engine::Image>();
  controller->flags = {&flag};
  auto& code = Label("CodeLabel");
  controller->CodeFieldTexts = {&code};
  // Index 1 selects Belarus: its mnemo "by" gives the picture "Flags/by" and its code fills the
  // label.
  countries.Countries = {{"1", "Россия", "ru", "+7"}, {"3", "Беларусь", "by", "+375"}};
  controller->SetByIndex(1);
  EXPECT_EQ(shown, std::vector<std::string>{"Flags/by"});
  EXPECT_EQ(code.GetText(), "+375");
  controller->SetByIndex(5);  // out of range: unchanged
  EXPECT_EQ(code.GetText(), "+375");
  LoginController::ShowResourcePicture = nullptr;
}

struct SmsCase {
  const char* name;
  const char* code;
  bool sent;
};

// Builds on LoginRequestTest for the linked request and controller, and adds the parameter.
class SmsCodeTest : public LoginRequestTest, public ::testing::WithParamInterface<SmsCase> {};

// The limit lies between three and four characters. A refused code costs no request and brings a
// popup asking for it.
TEST_P(SmsCodeTest, ACodeOfFewerThanFourCharactersIsRefused) {
  controller->Sms->SetText(GetParam().code);
  request->TryConfirmSms();
  if (GetParam().sent) {
    EXPECT_EQ(Wire(Only()), "4");
    EXPECT_TRUE(shell.popups.empty());
  } else {
    EXPECT_TRUE(http.sent.empty());
    ASSERT_EQ(shell.popups.size(), 1u);
    EXPECT_EQ(shell.popups[0].infoText, "Введите код из смс");
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, SmsCodeTest,
                         ::testing::Values(SmsCase{"Empty", "", false}, SmsCase{"ThreeDigits", "123", false},
                                           SmsCase{"FourDigits", "1234", true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The guest flag is cleared by the successful reply, and the event is raised once.
TEST_F(LoginRequestTest, ConfirmationEndsGuestModeAndRaisesItsEvent) {
  AppData::SetGuestMode(true);
  controller->Sms->SetText("1234");
  request->TryConfirmSms();
  Ok(Only(), R"({"sms_required":"0"})");
  EXPECT_FALSE(AppData::GuestMode());
  EXPECT_EQ(confirmed, 1);
}

TEST_F(LoginRequestTest, AnUnreachableServerDuringConfirmationSaysServerErrorAtOnce) {
  controller->Sms->SetText("1234");
  request->TryConfirmSms();
  Unreachable(Only());
  // Far longer than the 1.1 seconds that let the password step's quiet retry go out, so a retry
  // here would have shown up as pending.
  Wait(6);
  EXPECT_TRUE(Pending().empty());  // no quiet retries
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].infoText, "Server Error");
}

// Guest mode is on as soon as GuestLogin() returns, before the reply. Success raises the same
// event as an SMS confirmation.
TEST_F(LoginRequestTest, AGuestSignsInWithItsGuestIdOnly) {
  request->GuestLogin();
  EXPECT_TRUE(AppData::GuestMode());
  // Comparing the keys shows that no phone, email or password goes along, whatever the id is.
  EXPECT_EQ(KeysOf(Only()), (std::vector<std::string>{"guest_id", "os"}));
  Ok(Only(), R"({"user_id":"9"})");
  EXPECT_EQ(confirmed, 1);
  request->TryLogin();  // a guest's stored sign-in sends nothing
  EXPECT_TRUE(Pending().empty());
}

// The digest is computed from the stored plain password at sending time. Phone and email are
// percent-encoded, the at sign as %40.
TEST_F(LoginRequestTest, TheStoredSignInSendsTheDigestOfTheStoredPassword) {
  StoreCredentials();
  request->TryLogin();
  EXPECT_EQ(DataOf(Only()), (Pairs{{"phone", "%2B70000000000"},
                                   {"email", "old%40lumora.test"},
                                   {"password", Server::MD5Hash("oldpass")},
                                   {"os", "1"}}));
  Ok(Only(), R"({"user_id":"1"})");
  // A stored sign-in succeeds without raising the event, which belongs to the confirmation and
  // guest paths.
  EXPECT_EQ(confirmed, 0);
}

// ---------------------------------------------------------------- recovery

class RecoveryTest : public SignInTest {
 protected:
  void SetUp() override {
    SignInTest::SetUp();
    // Recovery takes the phone from the stored value and not from a field, so it must be set
    // before Init() shows it and sends it.
    Server::SetUserPhone("+79990000002");
    rec = &Add<RecoverySmsRequest>("Recovery");
    rec->SmsCode = &Field("Code");
    rec->pass = &Field("Pass");
    rec->phone = &Label("Phone");
    rec->NextButton = &scene->Root().CreateChild("Next").AddComponent<engine::Button>();
    rec->OnComplete.Listen([this] { ++completed; });
  }
  RecoverySmsRequest* rec = nullptr;
  int completed = 0;
};

// Follows the full chain: Init() requests a code, LoginWithCode() signs in with it, and that reply
// sends the new password without another tap. The old password stays stored until the last reply.
TEST_F(RecoveryTest, ACodeThenANewPasswordThatIsStoredOnlyOnSuccess) {
  Server::SetUserPassword("oldpass");
  rec->Init();
  EXPECT_EQ(rec->phone->GetText(), "+79990000002");
  EXPECT_FALSE(rec->NextButton->IsInteractable());
  EXPECT_EQ(Wire(Only()), "27");
  EXPECT_EQ(DataOf(Only()), (Pairs{{"phone", "%2B79990000002"}}));
  Ok(Only());
  rec->LoginWithCode();  // nothing typed yet
  EXPECT_TRUE(Pending().empty());
  rec->SmsCode->SetText("4321");
  rec->pass->SetText("newpass1");
  // Recomputes the button from the typed code and password, which were both empty when Init() left
  // it disabled.
  rec->CheckInputData();
  EXPECT_TRUE(rec->NextButton->IsInteractable());
  rec->LoginWithCode();
  EXPECT_TRUE(IsGet(Only()));
  EXPECT_EQ(Wire(Only()), "28");
  Ok(Only(), R"({"user_id":"2"})");
  EXPECT_EQ(Wire(Only()), "29");
  // The code goes along a second time, next to the digest of the new password.
  EXPECT_EQ(DataOf(Only()), (Pairs{{"new_password", Server::MD5Hash("newpass1")}, {"code", "4321"}}));
  // Checked between the two replies: the code is accepted, but the server has not yet confirmed
  // the change. Storing the new password now would leave a wrong one behind if the change failed.
  EXPECT_EQ(Server::UserPassword(), "oldpass");
  Ok(Only(), R"({"user_id":"2"})");
  EXPECT_EQ(Server::UserPassword(), "newpass1");
  EXPECT_TRUE(Server::IsUserLogined());
  EXPECT_EQ(completed, 1);
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Смена пароля");
  EXPECT_EQ(shell.popups[0].infoText, "Пароль успешно изменён");
  EXPECT_TRUE(shell.Saw("first_page"));
}

// Calls SetNewPass() directly, skipping the sign-in by code, to have two password changes under
// way at once.
TEST_F(RecoveryTest, EachReplyStoresThePasswordItsRequestSent) {
  rec->SmsCode->SetText("4321");
  rec->pass->SetText("newpass1");
  rec->SetNewPass();
  size_t first = Only();
  rec->pass->SetText("newpass2");
  rec->SetNewPass();
  size_t second = Pending().back();
  Ok(first, R"({"user_id":"2"})");
  EXPECT_EQ(Server::UserPassword(), "newpass1");
  Ok(second, R"({"user_id":"2"})");
  EXPECT_EQ(Server::UserPassword(), "newpass2");
}

TEST_F(RecoveryTest, TheNextButtonWaitsForTheReply) {
  rec->SmsCode->SetText("4321");
  rec->pass->SetText("newpass1");
  rec->CheckInputData();
  // Recomputes the button whenever the sending state changes, so the checks below see its state
  // without calling CheckInputData() themselves.
  rec->OnSendingChanged.Listen([this] { rec->CheckInputData(); });
  // The button has to start enabled, or finding it disabled after the tap would prove nothing.
  ASSERT_TRUE(rec->NextButton->IsInteractable());
  rec->LoginWithCode();
  EXPECT_FALSE(rec->NextButton->IsInteractable());
  Ok(Only(), R"({"user_id":"2"})");  // login_by_code, then set_new_password goes out
  // No gap may open between the two requests, as a tap there would start the chain a second time.
  EXPECT_FALSE(rec->NextButton->IsInteractable());
  Error(Only(), 8);
  // After the error the typed code and password are still in place, so the user can try again at
  // once.
  EXPECT_TRUE(rec->NextButton->IsInteractable());
}

// Error 8 must leave the stored password as it was and must not report completion.
TEST_F(RecoveryTest, AWrongCodeKeepsTheOldPassword) {
  Server::SetUserPassword("oldpass");
  rec->SmsCode->SetText("4321");
  rec->pass->SetText("newpass1");
  rec->SetNewPass();
  Error(Only(), 8);
  EXPECT_EQ(Server::UserPassword(), "oldpass");
  EXPECT_EQ(completed, 0);
}

// The same one-time recovery from error 12 as in registration, here repeating the request for a
// code. The second 12 ends in a popup with nothing pending.
TEST_F(RecoveryTest, AlreadySignedInSignsOutAndAsksForANewCodeOnce) {
  rec->Init();
  Error(Only(), 12);
  EXPECT_EQ(Wire(Only()), "9");
  Ok(Only());
  EXPECT_EQ(Wire(Only()), "27");
  Error(Only(), 12);
  EXPECT_TRUE(Pending().empty());
  EXPECT_EQ(LastPopupText(), "Вы уже вошли");
}

// A number without an account gets a popup and no event, and the same component can be used again
// straight away. Once the number is found, it is stored, which is where the recovery step picks it
// up.
TEST_F(SignInTest, RecoveryByNumberFindsTheAccountFirst) {
  auto& send = Add<RecoverySendPhoneRequest>("Send");
  send.PhoneCode = &Label("Code", "+7");
  send.PhoneNo = &Field("Number", "9990000002");
  int found = 0;
  send.OnPhoneFound.Listen([&] { ++found; });
  send.SendPhone();
  Ok(Only(), R"({"is_used":0})");
  EXPECT_EQ(found, 0);
  EXPECT_EQ(LastPopupText(), "Данные не найдены");
  send.SendPhone();
  Ok(Only(), R"({"is_used":1})");
  EXPECT_EQ(found, 1);
  EXPECT_EQ(Server::UserPhone(), "+79990000002");
}

}  // namespace
}  // namespace lumora::test
