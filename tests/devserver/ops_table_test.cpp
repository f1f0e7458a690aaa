// Each start-up and account operation against good and bad requests: the envelope's error code
// is what the client's error handling branches on.
#include <algorithm>

#include "tests/devserver/devserver_suite.h"

namespace {

using namespace devserver_test;

// One request and the code its answer must carry. The session is signed in as who before the
// request goes out, so a row can tie a refusal to the account as well as to the data. Rows are
// filled in by position, so a new field belongs at the end, with a default.
struct OpCase {
  const char* name;
  OpCode op;
  Method method;
  Who who;
  DataList data;
  int code;  // 0: success
};

// The name alone identifies the row, and it keeps the request data out of the test output.
void PrintTo(const OpCase& c, std::ostream* os) { *os << c.name; }

// The server comes from DevServerSuite and the row from WithParamInterface, so a single test body
// serves the five tables below.
class OpTableTest : public DevServerSuite, public ::testing::WithParamInterface<OpCase> {};

TEST_P(OpTableTest, AnswersWithTheExpectedCode) {
  const OpCase& c = GetParam();
  HttpSession s;
  // SignIn can fail inside its own body without ending this test. Going on would send the request
  // from the wrong kind of session, and the code that came back would point to the operation
  // instead of the sign-in.
  ASSERT_NO_FATAL_FAILURE(SignIn(s, c.who));
  Json r = Send(s, c.method, c.op, c.data);
  // This check is fatal because the code decides which half of the envelope, response or error, is
  // read next.
  ASSERT_EQ(Code(r), c.code) << r.dump();
  if (c.code == 0) {
    // Success must carry an object even where the operation has nothing to report, as with logout.
    EXPECT_TRUE(r["response"].is_object()) << r.dump();
  } else {
    // The message is the client's own text for the code.
    EXPECT_TRUE(r["error"]["message"].is_string());
    EXPECT_FALSE(r["error"]["message"].get<std::string>().empty());
  }
}

// A registered phone is taken from then on and answers code 6, so each registration that must
// succeed has a number of its own. These strings are built at start-up and copied into
// kRegistration, so they must stay above that table.
const std::string kNewPhone1 = "+79165550101", kNewPhone2 = "+79165550102", kNewPhone3 = "+79165550103";
// A guest id must have the form of a digest, 32 hexadecimal digits. The login table also sends
// "my-device", which is refused with code 4.
constexpr const char* kGuestId = "0123456789abcdef0123456789abcdef";
// Passwords travel as MD5 digests and not as typed. The rows named InTheClear send a plain word to
// show that it isn't accepted.
constexpr const char* kPasswordMd5 = "254a4a79ca1f096b3712674ad1bdebda";

// Builds a set_user_data request that is valid as it stands, so a row changes just the field it is
// about and a refusal can be put down to that field. A change replaces the value of an existing
// key and appends an unknown one, which is how the optional middle_name, sex and instagram get in.
DataList Profile(DataList changes = {}) {
  DataList d = {{"first_name", "Мария"}, {"surname", "Иванова"}, {"birthday", "946684800"}, {"city_id", "3"}};
  for (auto& [k, v] : changes) {
    // The list is made of ordered pairs and not a map, so the key has to be searched for.
    // Appending without the search would send the same field twice.
    auto it = std::find_if(d.begin(), d.end(), [&](const auto& e) { return e.first == k; });
    if (it == d.end())
      d.emplace_back(k, v);
    else
      it->second = v;
  }
  return d;
}

// Builds a valid update_user_data request with the whole edit form. Leaving a field out and
// sending it empty are different cases here, so the value "<absent>" removes the field while "" is
// sent as it is. Unlike Profile, it skips a key that isn't in the list, so a new form field must
// first be added to the base list.
DataList Edit(DataList changes = {}) {
  DataList d = {{"first_name", "Мария"},
                {"surname", "Иванова"},
                {"middle_name", "Петровна"},
                {"sex", "0"},
                {"birthday", "946684800"},
                {"instagram", "maria_iv"},
                {"city_id", "3"},
                {"job_id", "2"},
                {"hobby_id", "1,4,7"}};
  for (auto& [k, v] : changes) {
    auto it = std::find_if(d.begin(), d.end(), [&](const auto& e) { return e.first == k; });
    if (it == d.end())
      continue;
    else if (v == "<absent>")
      d.erase(it);
    else
      it->second = v;
  }
  return d;
}

// Works on its own copy and removes each entry with the key. Used with Profile and Registration,
// which can replace a field but have no way to drop one.
DataList Without(DataList d, const std::string& key) {
  std::erase_if(d, [&](const auto& e) { return e.first == key; });
  return d;
}

// Builds a valid registration for the given phone. As in Profile, an unknown key is appended;
// email isn't in the base list, so the rows about a bad or taken address add it that way.
DataList Registration(const std::string& phone, DataList changes = {}) {
  DataList d = {{"phone", phone}, {"country_id", "1"}, {"password", kPasswordMd5}, {"os", "1"}};
  for (auto& [k, v] : changes) {
    auto it = std::find_if(d.begin(), d.end(), [&](const auto& e) { return e.first == k; });
    if (it == d.end())
      d.emplace_back(k, v);
    else
      it->second = v;
  }
  return d;
}

// Code 7 answers a call that needs a session and has none. A guest counts as having one for
// notifications and for the user's own data. Logging out without a session still succeeds, so a
// client can repeat it. The version may be left out altogether, but once sent it has to be well
// formed: an empty one is refused with 4, just like "abc". The reward rows expect 11 both for a
// reward already taken and for an incomplete profile.
const OpCase kStartUp[] = {
    {"InitWithVersion", OpCode::init_connection, Method::Get, Who::Nobody, {{"client_version", "1.0"}}, 0},
    // The silent sign-in sends no data.
    {"InitWithoutData", OpCode::init_connection, Method::Get, Who::Nobody, {}, 0},
    {"InitWithThreePartVersion",
     OpCode::init_connection,
     Method::Get,
     Who::Nobody,
     {{"client_version", "2.15.3"}},
     0},
    {"InitWithGarbageVersion",
     OpCode::init_connection,
     Method::Get,
     Who::Nobody,
     {{"client_version", "abc"}},
     4},
    {"InitWithEmptyVersion", OpCode::init_connection, Method::Get, Who::Nobody, {{"client_version", ""}}, 4},
    {"ConfigWithoutSession", OpCode::get_config, Method::Get, Who::Nobody, {}, 0},
    {"NotificationsSignedIn", OpCode::get_notifications, Method::Get, Who::Demo, {}, 0},
    {"NotificationsForAGuest", OpCode::get_notifications, Method::Get, Who::Guest, {}, 0},
    {"NotificationsWithoutSession", OpCode::get_notifications, Method::Get, Who::Nobody, {}, 7},
    {"TakeRewardAlreadyTaken", OpCode::take_reward, Method::Get, Who::Demo, {}, 11},
    {"TakeRewardIncompleteProfile", OpCode::take_reward, Method::Get, Who::NoProfile, {}, 11},
    {"TakeRewardWithoutSession", OpCode::take_reward, Method::Get, Who::Nobody, {}, 7},
    {"MyInfoSignedIn", OpCode::get_my_info, Method::Get, Who::Demo, {}, 0},
    {"MyInfoForAGuest", OpCode::get_my_info, Method::Get, Who::Guest, {}, 0},
    {"MyInfoWithoutSession", OpCode::get_my_info, Method::Get, Who::Nobody, {}, 7},
    {"Migration", OpCode::migration, Method::Post, Who::Demo, {}, 0},
    {"Migration2", OpCode::migration2, Method::Post, Who::Demo, {}, 0},
    {"Migration3WithoutSession", OpCode::migration3, Method::Post, Who::Nobody, {}, 0},
    {"LogoutSignedIn", OpCode::logout, Method::Get, Who::Demo, {}, 0},
    {"LogoutWithoutSession", OpCode::logout, Method::Get, Who::Nobody, {}, 0},
    {"SilentLogoutAsWire9", OpCode::silent_logout, Method::Get, Who::Guest, {}, 0},
};

// A wrong password, an unknown phone and missing credentials share code 3, so the answer doesn't
// tell which part was wrong. A plain-text password gets 3 here but 4 at registration. Code 4 is
// for a malformed os or guest id, and 5 for a blocked account. A pending account may sign in,
// since it needs a session to confirm itself. The accepted spellings are part of the contract too:
// an address in any letter case, a phone without its plus sign and a digest in upper case. Empty
// phone and email must not match an account that has none stored.
const OpCase kLogin[] = {
    {"ByPhone",
     OpCode::login,
     Method::Post,
     Who::Nobody,
     {{"phone", kDemoPhone}, {"email", ""}, {"password", kDemoPasswordMd5}, {"os", "1"}},
     0},
    {"ByEmailInAnyCase",
     OpCode::login,
     Method::Post,
     Who::Nobody,
     {{"phone", ""}, {"email", "Demo@Lumora.TEST"}, {"password", kDemoPasswordMd5}, {"os", "2"}},
     0},
    {"ByPhoneDigitsAndUpperCaseDigest",
     OpCode::login,
     Method::Post,
     Who::Nobody,
     {{"phone", "79990000001"}, {"password", "E5E7446966619E5DF23DF17C0E146570"}, {"os", "1"}},
     0},
    {"WrongPassword",
     OpCode::login,
     Method::Post,
     Who::Nobody,
     {{"phone", kDemoPhone}, {"password", "00000000000000000000000000000000"}, {"os", "1"}},
     3},
    {"PasswordInTheClear",
     OpCode::login,
     Method::Post,
     Who::Nobody,
     {{"phone", kDemoPhone}, {"password", "secret1"}, {"os", "1"}},
     3},
    {"UnknownPhone",
     OpCode::login,
     Method::Post,
     Who::Nobody,
     {{"phone", "+71112223344"}, {"password", kDemoPasswordMd5}, {"os", "1"}},
     3},
    {"MissingPassword", OpCode::login, Method::Post, Who::Nobody, {{"phone", kDemoPhone}, {"os", "1"}}, 3},
    {"NoCredentialsAtAll", OpCode::login, Method::Post, Who::Nobody, {{"os", "1"}}, 3},
    {"EmptyStoredCredentials",
     OpCode::login,
     Method::Post,
     Who::Nobody,
     {{"phone", ""}, {"email", ""}, {"password", "d47674ac2c7e54972b55dccb0338e717"}, {"os", "1"}},
     3},
    {"UnknownOs",
     OpCode::login,
     Method::Post,
     Who::Nobody,
     {{"phone", kDemoPhone}, {"password", kDemoPasswordMd5}, {"os", "3"}},
     4},
    {"BlockedAccount",
     OpCode::login,
     Method::Post,
     Who::Nobody,
     {{"phone", kBlockedPhone}, {"password", kDemoPasswordMd5}, {"os", "1"}},
     5},
    {"PendingAccount",
     OpCode::login,
     Method::Post,
     Who::Nobody,
     {{"phone", kPendingPhone}, {"password", kDemoPasswordMd5}, {"os", "1"}},
     0},
    {"Guest", OpCode::login, Method::Post, Who::Nobody, {{"guest_id", kGuestId}, {"os", "1"}}, 0},
    {"GuestIdNotADigest",
     OpCode::login,
     Method::Post,
     Who::Nobody,
     {{"guest_id", "my-device"}, {"os", "1"}},
     4},
    {"GuestWithUnknownOs",
     OpCode::login,
     Method::Post,
     Who::Nobody,
     {{"guest_id", kGuestId}, {"os", "android"}},
     4},
};

// check_phone succeeds for known and unknown numbers alike and refuses only a missing or malformed
// one. The rows for refused registrations use free phone numbers unless the phone is what they
// test, so code 6 can't hide the code they expect. A signed-in member gets 12, while a guest may
// register. An empty country is accepted, but an unknown one is not. For the confirmation, no
// session gives 7, a missing code 4 and a wrong one 8; a guest and an account already confirmed
// have nothing to confirm and get 8 as well.
const OpCase kRegistration[] = {
    {"CheckKnownPhone", OpCode::check_phone, Method::Post, Who::Nobody, {{"phone", kDemoPhone}}, 0},
    {"CheckUnknownPhone", OpCode::check_phone, Method::Post, Who::Nobody, {{"phone", "+70000000000"}}, 0},
    {"CheckPhoneMissing", OpCode::check_phone, Method::Post, Who::Nobody, {}, 4},
    {"CheckPhoneTooShort", OpCode::check_phone, Method::Post, Who::Nobody, {{"phone", "+7123"}}, 4},
    {"CheckPhoneWithLetters", OpCode::check_phone, Method::Post, Who::Nobody, {{"phone", "+7abc1234567"}}, 4},
    {"CheckPhoneTooLong",
     OpCode::check_phone,
     Method::Post,
     Who::Nobody,
     {{"phone", "+7999000000000000"}},
     4},
    {"CountriesWithoutSession", OpCode::get_countries, Method::Get, Who::Nobody, {}, 0},
    {"Register", OpCode::register_, Method::Post, Who::Nobody, Registration(kNewPhone1), 0},
    // The chosen dialling code names no country.
    {"RegisterWithoutCountry", OpCode::register_, Method::Post, Who::Nobody,
     Registration(kNewPhone2, {{"country_id", ""}}), 0},
    {"RegisterAsGuest", OpCode::register_, Method::Post, Who::Guest, Registration(kNewPhone3), 0},
    {"RegisterUnknownCountry", OpCode::register_, Method::Post, Who::Nobody,
     Registration("+79165550199", {{"country_id", "99"}}), 4},
    {"RegisterMissingPhone", OpCode::register_, Method::Post, Who::Nobody, Without(Registration(""), "phone"),
     4},
    {"RegisterMissingPassword", OpCode::register_, Method::Post, Who::Nobody,
     Without(Registration("+79165550198"), "password"), 4},
    {"RegisterPasswordInTheClear", OpCode::register_, Method::Post, Who::Nobody,
     Registration("+79165550197", {{"password", "secret1"}}), 4},
    {"RegisterShortPhone", OpCode::register_, Method::Post, Who::Nobody, Registration("+7916"), 4},
    {"RegisterBadEmail", OpCode::register_, Method::Post, Who::Nobody,
     Registration("+79165550196", {{"email", "not an address"}}), 4},
    {"RegisterUnknownOs", OpCode::register_, Method::Post, Who::Nobody,
     Registration("+79165550195", {{"os", "0"}}), 4},
    {"RegisterTakenPhone", OpCode::register_, Method::Post, Who::Nobody, Registration(kDemoPhone), 6},
    {"RegisterTakenEmail", OpCode::register_, Method::Post, Who::Nobody,
     Registration("+79165550194", {{"email", "demo@lumora.test"}}), 6},
    {"RegisterWhileSignedIn", OpCode::register_, Method::Post, Who::Demo, Registration("+79165550193"), 12},
    {"ConfirmWithoutSession", OpCode::confirm_registration, Method::Post, Who::Nobody, {{"code", "1234"}}, 7},
    {"ConfirmMissingCode", OpCode::confirm_registration, Method::Post, Who::Pending, {}, 4},
    // Letters are never a code, so this cannot match by chance.
    {"ConfirmWrongCode", OpCode::confirm_registration, Method::Post, Who::Pending, {{"code", "abcd"}}, 8},
    {"ConfirmConfirmedAccount", OpCode::confirm_registration, Method::Post, Who::Demo, {{"code", "1234"}}, 8},
    {"ConfirmAsGuest", OpCode::confirm_registration, Method::Post, Who::Guest, {{"code", "1234"}}, 8},
};

// The rows for a missing session (7) and a pending account (9) send a valid form, so only the
// account can cause the refusal. Birthdays are Unix seconds, so one before 1970 is negative and
// must be accepted. In an update, the birthday and pickers may be empty but sex, job and hobbies
// may not be missing. Five hobbies pass; six, a repeated one or a space after the comma do not.
// DeleteAccount signs in as Who::Member because other rows still need the demo account.
const OpCase kProfile[] = {
    {"PickerListsWithoutSession", OpCode::get_cities_hobbies_jobs, Method::Get, Who::Nobody, {}, 0},
    {"SetUserData", OpCode::set_user_data, Method::Post, Who::Member, Profile(), 0},
    {"SetUserDataAsGuest", OpCode::set_user_data, Method::Post, Who::Guest, Profile(), 0},
    {"SetUserDataBornBefore1970", OpCode::set_user_data, Method::Post, Who::Member,
     Profile({{"birthday", "-315619200"}}), 0},
    {"SetUserDataWithOptionalFields", OpCode::set_user_data, Method::Post, Who::Member,
     Profile({{"middle_name", "Петровна"}, {"sex", "0"}, {"instagram", "maria_iv"}}), 0},
    {"SetUserDataWithoutSession", OpCode::set_user_data, Method::Post, Who::Nobody, Profile(), 7},
    {"SetUserDataPendingAccount", OpCode::set_user_data, Method::Post, Who::Pending, Profile(), 9},
    {"SetUserDataMissingFirstName", OpCode::set_user_data, Method::Post, Who::Member,
     Without(Profile(), "first_name"), 4},
    {"SetUserDataMissingSurname", OpCode::set_user_data, Method::Post, Who::Member,
     Without(Profile(), "surname"), 4},
    {"SetUserDataMissingBirthday", OpCode::set_user_data, Method::Post, Who::Member,
     Without(Profile(), "birthday"), 4},
    {"SetUserDataMissingCity", OpCode::set_user_data, Method::Post, Who::Member,
     Without(Profile(), "city_id"), 4},
    {"SetUserDataBlankName", OpCode::set_user_data, Method::Post, Who::Member,
     Profile({{"first_name", "   "}}), 4},
    {"SetUserDataNameTooLong", OpCode::set_user_data, Method::Post, Who::Member,
     Profile({{"surname", std::string(65, 'x')}}), 4},
    {"SetUserDataNameWithControlCharacter", OpCode::set_user_data, Method::Post, Who::Member,
     Profile({{"first_name", "Ма\nрия"}}), 4},
    {"SetUserDataEmptyBirthday", OpCode::set_user_data, Method::Post, Who::Member,
     Profile({{"birthday", ""}}), 4},
    {"SetUserDataBirthdayAsDate", OpCode::set_user_data, Method::Post, Who::Member,
     Profile({{"birthday", "01.01.2000"}}), 4},
    {"SetUserDataBirthdayInTheFuture", OpCode::set_user_data, Method::Post, Who::Member,
     Profile({{"birthday", "9999999999"}}), 4},
    // Item 0 of the city picker is its title.
    {"SetUserDataTitleCity", OpCode::set_user_data, Method::Post, Who::Member, Profile({{"city_id", "0"}}),
     4},
    {"SetUserDataUnknownCity", OpCode::set_user_data, Method::Post, Who::Member,
     Profile({{"city_id", "999"}}), 4},
    {"SetUserDataCityNotANumber", OpCode::set_user_data, Method::Post, Who::Member,
     Profile({{"city_id", "1 OR 1=1"}}), 4},
    {"SetUserDataBadSex", OpCode::set_user_data, Method::Post, Who::Member, Profile({{"sex", "2"}}), 4},
    {"UpdateUserData", OpCode::update_user_data, Method::Post, Who::Member, Edit(), 0},
    // Untouched pickers send "".
    {"UpdateUserDataUntouchedPickers", OpCode::update_user_data, Method::Post, Who::Demo,
     Edit({{"birthday", ""}, {"city_id", ""}, {"job_id", ""}, {"hobby_id", ""}}), 0},
    {"UpdateUserDataFiveHobbies", OpCode::update_user_data, Method::Post, Who::Member,
     Edit({{"hobby_id", "1,2,3,4,5"}}), 0},
    {"UpdateUserDataSixHobbies", OpCode::update_user_data, Method::Post, Who::Member,
     Edit({{"hobby_id", "1,2,3,4,5,6"}}), 4},
    {"UpdateUserDataRepeatedHobby", OpCode::update_user_data, Method::Post, Who::Member,
     Edit({{"hobby_id", "1,1"}}), 4},
    {"UpdateUserDataUnknownHobby", OpCode::update_user_data, Method::Post, Who::Member,
     Edit({{"hobby_id", "99"}}), 4},
    {"UpdateUserDataHobbiesWithSpaces", OpCode::update_user_data, Method::Post, Who::Member,
     Edit({{"hobby_id", "1, 2"}}), 4},
    {"UpdateUserDataUnknownJob", OpCode::update_user_data, Method::Post, Who::Member,
     Edit({{"job_id", "77"}}), 4},
    {"UpdateUserDataBlankSurname", OpCode::update_user_data, Method::Post, Who::Member,
     Edit({{"surname", ""}}), 4},
    {"UpdateUserDataMissingSex", OpCode::update_user_data, Method::Post, Who::Member,
     Edit({{"sex", "<absent>"}}), 4},
    {"UpdateUserDataMissingHobbies", OpCode::update_user_data, Method::Post, Who::Member,
     Edit({{"hobby_id", "<absent>"}}), 4},
    {"UpdateUserDataMissingJob", OpCode::update_user_data, Method::Post, Who::Member,
     Edit({{"job_id", "<absent>"}}), 4},
    {"UpdateUserDataWithoutSession", OpCode::update_user_data, Method::Post, Who::Nobody, Edit(), 7},
    {"UpdateUserDataPendingAccount", OpCode::update_user_data, Method::Post, Who::Pending, Edit(), 9},
    {"DeleteAccount", OpCode::delete_account, Method::Post, Who::Member, {}, 0},
    {"DeleteAccountWithoutSession", OpCode::delete_account, Method::Post, Who::Nobody, {}, 7},
};

// Requesting a code tells the cases apart: 11 for an unknown phone, 4 for a malformed one, 5 for a
// blocked account and 12 for a signed-in member. login_by_code gives 8 both for a wrong code and
// for an unknown phone. Setting a new password needs a session, a digest and a code from recovery,
// and lacking them gives 7, 4 and 8. "1234" appears only where something else settles the answer;
// where the code itself must be wrong, the rows send letters.
const OpCase kRecovery[] = {
    {"CodeForKnownPhone",
     OpCode::get_password_recovery_code,
     Method::Post,
     Who::Nobody,
     {{"phone", kNoProfilePhone}},
     0},
    {"CodeAsGuest",
     OpCode::get_password_recovery_code,
     Method::Post,
     Who::Guest,
     {{"phone", kNoProfilePhone}},
     0},
    {"CodeForUnknownPhone",
     OpCode::get_password_recovery_code,
     Method::Post,
     Who::Nobody,
     {{"phone", "+70000000001"}},
     11},
    {"CodeMissingPhone", OpCode::get_password_recovery_code, Method::Post, Who::Nobody, {}, 4},
    {"CodeForMalformedPhone",
     OpCode::get_password_recovery_code,
     Method::Post,
     Who::Nobody,
     {{"phone", "12"}},
     4},
    {"CodeForBlockedAccount",
     OpCode::get_password_recovery_code,
     Method::Post,
     Who::Nobody,
     {{"phone", kBlockedPhone}},
     5},
    {"CodeWhileSignedIn",
     OpCode::get_password_recovery_code,
     Method::Post,
     Who::Demo,
     {{"phone", kDemoPhone}},
     12},
    {"LoginByWrongCode",
     OpCode::login_by_code,
     Method::Get,
     Who::Nobody,
     {{"phone", kNoProfilePhone}, {"code", "abcd"}},
     8},
    {"LoginByCodeUnknownPhone",
     OpCode::login_by_code,
     Method::Get,
     Who::Nobody,
     {{"phone", "+70000000002"}, {"code", "1234"}},
     8},
    {"LoginByCodeMissingCode",
     OpCode::login_by_code,
     Method::Get,
     Who::Nobody,
     {{"phone", kNoProfilePhone}},
     4},
    {"LoginByCodeMissingPhone", OpCode::login_by_code, Method::Get, Who::Nobody, {{"code", "1234"}}, 4},
    {"LoginByCodeWhileSignedIn",
     OpCode::login_by_code,
     Method::Get,
     Who::Demo,
     {{"phone", kDemoPhone}, {"code", "1234"}},
     12},
    {"NewPasswordWithoutSession",
     OpCode::set_new_password,
     Method::Post,
     Who::Nobody,
     {{"new_password", kPasswordMd5}, {"code", "1234"}},
     7},
    {"NewPasswordWithoutCode",
     OpCode::set_new_password,
     Method::Post,
     Who::Member,
     {{"new_password", kPasswordMd5}},
     4},
    {"NewPasswordMissing", OpCode::set_new_password, Method::Post, Who::Member, {{"code", "1234"}}, 4},
    {"NewPasswordInTheClear",
     OpCode::set_new_password,
     Method::Post,
     Who::Member,
     {{"new_password", "secret1"}, {"code", "1234"}},
     4},
    {"NewPasswordWithoutARecoveryCode",
     OpCode::set_new_password,
     Method::Post,
     Who::Member,
     {{"new_password", kPasswordMd5}, {"code", "abcd"}},
     8},
};

// Replaces GoogleTest's default index with the row's name, so a failure reads
// Login/OpTableTest.AnswersWithTheExpectedCode/WrongPassword. Names must be unique within a table
// and made of letters, digits and underscores, or GoogleTest stops at start-up.
std::string CaseName(const ::testing::TestParamInfo<OpCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(StartUp, OpTableTest, ::testing::ValuesIn(kStartUp), CaseName);
INSTANTIATE_TEST_SUITE_P(Login, OpTableTest, ::testing::ValuesIn(kLogin), CaseName);
INSTANTIATE_TEST_SUITE_P(Registration, OpTableTest, ::testing::ValuesIn(kRegistration), CaseName);
INSTANTIATE_TEST_SUITE_P(Profile, OpTableTest, ::testing::ValuesIn(kProfile), CaseName);
INSTANTIATE_TEST_SUITE_P(Recovery, OpTableTest, ::testing::ValuesIn(kRecovery), CaseName);

}  // namespace
