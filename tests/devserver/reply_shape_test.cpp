// The keys of each success reply and how the client reads them: a text where it reads "as
// text", a JSON integer where it needs one. A wrong kind ends the client's handling of a reply.
#include <algorithm>
#include <regex>

#include "tests/devserver/devserver_suite.h"

namespace {

using namespace devserver_test;

// The split between Decimal and Integer matters most: "5" and 5 hold the same number, but each
// passes only its own kind. Absent is for keys whose mere presence would change what the client
// does.
enum class Kind {
  Text,     // any JSON string
  Decimal,  // a JSON string holding a decimal integer
  Flag,     // the JSON string "0" or "1"
  Integer,  // a JSON integer
  List,
  Object,
  Absent,
};

struct KeyKind {
  const char* key;
  Kind kind;
};

// The cases below fill these fields by position, so a new field belongs at the end or every case
// has to be adapted.
struct ShapeCase {
  const char* name;
  OpCode op;
  Method method;
  // The account the session is signed in as before the request is sent. Operations that sign in
  // themselves use Nobody.
  Who who;
  DataList data;
  std::vector<KeyKind> keys;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of ShapeCase. Without
// it a failure would print the raw bytes of the case.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

// An empty result means the key is fine, and any other text names the problem. Absent is settled
// first because for it a missing key is the good outcome. The lookup comes after the presence
// check, since a const Json must not be indexed with a key it lacks.
std::string Check(const Json& reply, const KeyKind& k) {
  bool has = reply.contains(k.key);
  if (k.kind == Kind::Absent) return has ? "present" : "";
  if (!has) return "missing";
  const Json& v = reply[k.key];
  switch (k.kind) {
    case Kind::Text:
      return v.is_string() ? "" : "not a string";
    case Kind::Decimal:
      // The whole text has to match: "-12" and "007" pass, while "", "+3" and "1.5" do not.
      return v.is_string() && std::regex_match(v.get<std::string>(), std::regex("-?[0-9]+"))
                 ? ""
                 : "not decimal text";
    case Kind::Flag:
      // The comparison is with texts, so a JSON number 0 or a JSON false is reported as wrong.
      return v == "0" || v == "1" ? "" : "not \"0\" or \"1\"";
    case Kind::Integer:
      return v.is_number_integer() ? "" : "not an integer";
    case Kind::List:
      return v.is_array() ? "" : "not a list";
    case Kind::Object:
      return v.is_object() ? "" : "not an object";
    // Not reached, as Absent returned above. It keeps the switch complete, so a compiler that
    // warns about unhandled values can point out a newly added kind.
    case Kind::Absent:
      break;
  }
  return "";
}

class ReplyShapeTest : public DevServerSuite, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ReplyShapeTest, KeysHaveTheKindsTheClientReads) {
  const ShapeCase& c = GetParam();
  HttpSession s;
  // A fatal failure inside SignIn only leaves SignIn itself. This wrapper ends the test as well,
  // so the keys are not checked on a session without its account.
  ASSERT_NO_FATAL_FAILURE(SignIn(s, c.who));
  Json r = Send(s, c.method, c.op, c.data);
  ASSERT_EQ(Code(r), 0) << r.dump();
  const Json& reply = r["response"];
  for (const auto& k : c.keys) {
    std::string problem = Check(reply, k);
    // The check is not fatal, so one run reports all the wrong keys of a reply.
    EXPECT_TRUE(problem.empty()) << k.key << ": " << problem << " in " << reply.dump();
  }
}

// Keys shared by the sign-in replies. It must stay above kCases, which reads it while being
// initialised: objects in one source file are set up in the order of their definitions.
const std::vector<KeyKind> kSignIn = {{"user_id", Kind::Decimal},
                                      {"my_fio", Kind::Text},
                                      {"my_photo", Kind::Text},
                                      {"premium", Kind::Flag},
                                      {"new_coins_value", Kind::Integer}};

// The base list is taken by value, so adding keys for one case leaves kSignIn as it is for the
// others.
std::vector<KeyKind> Plus(std::vector<KeyKind> base, std::initializer_list<KeyKind> more) {
  base.insert(base.end(), more);
  return base;
}

// Each case runs as its own test with its own session. The same kind of value can differ between
// replies: new_coins_value is an integer at sign-in, while coins in MyInfo is decimal text, so
// copy kinds from the operation at hand and not from a similar one.
const ShapeCase kCases[] = {
    {"InitConnection",
     OpCode::init_connection,
     Method::Get,
     Who::Nobody,
     {{"client_version", "1.0"}},
     {{"version", Kind::Text},
      {"hide_ad", Kind::Flag},
      {"nas", Kind::Flag},
      {"server_address", Kind::Absent}}},
    {"Config", OpCode::get_config, Method::Get, Who::Nobody, {}, {{"ad_priority", Kind::Object}}},
    {"LoginComplete",
     OpCode::login,
     Method::Post,
     Who::Nobody,
     {{"phone", kDemoPhone}, {"email", ""}, {"password", kDemoPasswordMd5}, {"os", "1"}},
     Plus(kSignIn, {{"userinfo_required", Kind::Flag}, {"sms_required", Kind::Absent}})},
    // Only sms_required: a stored sign-in then goes back to the sign-in page.
    {"LoginPending",
     OpCode::login,
     Method::Post,
     Who::Nobody,
     {{"phone", kPendingPhone}, {"email", ""}, {"password", kDemoPasswordMd5}, {"os", "1"}},
     Plus(kSignIn, {{"sms_required", Kind::Integer}, {"userinfo_required", Kind::Absent}})},
    {"LoginGuest",
     OpCode::login,
     Method::Post,
     Who::Nobody,
     {{"guest_id", "feedfacefeedfacefeedfacefeedface"}, {"os", "2"}},
     Plus(kSignIn, {{"userinfo_required", Kind::Flag}})},
    {"Register",
     OpCode::register_,
     Method::Post,
     Who::Nobody,
     {{"phone", "+79165550301"}, {"country_id", "1"}, {"password", kOtherPasswordMd5}, {"os", "1"}},
     Plus(kSignIn, {{"sms_required", Kind::Integer}, {"userinfo_required", Kind::Flag}})},
    {"CheckPhone",
     OpCode::check_phone,
     Method::Post,
     Who::Nobody,
     {{"phone", kDemoPhone}},
     {{"is_used", Kind::Integer}}},
    {"Countries", OpCode::get_countries, Method::Get, Who::Nobody, {}, {{"countries", Kind::List}}},
    {"PickerLists",
     OpCode::get_cities_hobbies_jobs,
     Method::Get,
     Who::Nobody,
     {},
     {{"jobs", Kind::List}, {"cities", Kind::List}, {"hobbies", Kind::List}}},
    {"MyInfo",
     OpCode::get_my_info,
     Method::Get,
     Who::Demo,
     {},
     {{"first_name", Kind::Text},
      {"surname", Kind::Text},
      {"middle_name", Kind::Text},
      {"sex", Kind::Flag},
      {"birthday", Kind::Decimal},
      {"city_id", Kind::Decimal},
      {"job_id", Kind::Decimal},
      {"hobby_id", Kind::Text},
      {"photo_url", Kind::Text},
      {"plays_count", Kind::Decimal},
      {"subscriptions_count", Kind::Decimal},
      {"subscribers_count", Kind::Decimal},
      {"good_deals_count", Kind::Decimal},
      {"phone", Kind::Text},
      {"photos", Kind::List},
      {"coins", Kind::Decimal},
      {"premium", Kind::Flag}}},
    {"Notifications",
     OpCode::get_notifications,
     Method::Get,
     Who::Premium,
     {},
     {{"count_new_messages", Kind::Decimal},
      {"count_new_news", Kind::Decimal},
      {"available_reward", Kind::Integer},
      {"show_rate_us", Kind::Flag},
      {"show_wheel_id", Kind::Decimal},
      {"lock_wheel", Kind::Flag},
      {"popup_wheel", Kind::Flag},
      {"live_stream_id", Kind::Decimal},
      {"plays_force_update", Kind::List},
      {"premium", Kind::Flag},
      {"premium_until", Kind::Decimal},
      {"free_regs", Kind::Decimal},
      {"daily_reward", Kind::Integer},
      {"daily_reward_premium", Kind::Integer},
      {"reward_for_friend", Kind::Integer},
      {"reward_for_friend_premium", Kind::Integer}}},
    {"SetUserData",
     OpCode::set_user_data,
     Method::Post,
     Who::Member,
     {{"first_name", "Ольга"}, {"surname", "Волкова"}, {"birthday", "700000000"}, {"city_id", "4"}},
     {{"userinfo_required", Kind::Flag}, {"my_fio", Kind::Text}, {"user_id", Kind::Decimal}}},
    {"UpdateUserData",
     OpCode::update_user_data,
     Method::Post,
     Who::Member,
     {{"first_name", "Ольга"},
      {"surname", "Волкова"},
      {"middle_name", ""},
      {"sex", "0"},
      {"birthday", "700000000"},
      {"instagram", ""},
      {"city_id", "4"},
      {"job_id", "1"},
      {"hobby_id", "2"}},
     {{"my_fio", Kind::Text}}},
};

// The name becomes part of the test name, so it must be unique in the list and use only letters,
// digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Replies, ReplyShapeTest, ::testing::ValuesIn(kCases), CaseName);

// Every item of the picker and country lists is a record of texts.
class ListItemsTest : public DevServerSuite {};

TEST_F(ListItemsTest, PickerListsHoldTextRecordsAndTitles) {
  HttpSession s;
  Json r = Get(s, OpCode::get_cities_hobbies_jobs)["response"];
  for (const char* list : {"jobs", "cities", "hobbies"}) {
    ASSERT_TRUE(r[list].is_array()) << list;
    // This also guards the fixed indexes 0 and 1 used further down.
    ASSERT_GE(r[list].size(), 10u) << list;
    for (const auto& item : r[list]) {
      EXPECT_TRUE(item["id"].is_string()) << list;
      EXPECT_TRUE(item["title"].is_string()) << list;
      EXPECT_FALSE(item["title"].get<std::string>().empty()) << list;
    }
  }
  // Single-choice pickers show item 0 as their title; the multi-choice hobby list has none.
  EXPECT_EQ(r["cities"][0], (Json{{"title", "Город"}, {"id", "0"}}));
  EXPECT_EQ(r["cities"][1], (Json{{"title", "Москва"}, {"id", "1"}}));
  EXPECT_EQ(r["jobs"][0]["id"], "0");
  EXPECT_NE(r["hobbies"][0]["id"], "0");
  // The lambda reads r by reference and copies the ids out, so sorting them below does not disturb
  // the reply.
  auto ids = [&](const char* list) {
    std::vector<std::string> out;
    for (const auto& item : r[list]) out.push_back(item["id"]);
    return out;
  };
  for (const char* list : {"jobs", "cities", "hobbies"}) {
    auto v = ids(list);
    // Sorting puts equal ids next to each other, which is all adjacent_find can see. Text order
    // such as "1", "10", "2" is good enough, because only equality counts.
    std::sort(v.begin(), v.end());
    EXPECT_EQ(std::adjacent_find(v.begin(), v.end()), v.end()) << list << " repeats an id";
  }
}

TEST_F(ListItemsTest, CountriesAreTextRecordsWithAFlagName) {
  HttpSession s;
  const Json list = Get(s, OpCode::get_countries)["response"]["countries"];
  ASSERT_GE(list.size(), 6u);
  for (const auto& c : list) {
    for (const char* key : {"id", "title", "mnemo", "code"}) EXPECT_TRUE(c[key].is_string()) << key;
    // The patterns cover the whole value: "ru" passes but "RU" does not, and "+7" passes but "7"
    // without the plus does not.
    EXPECT_TRUE(std::regex_match(c["mnemo"].get<std::string>(), std::regex("[a-z]{2}")));
    EXPECT_TRUE(std::regex_match(c["code"].get<std::string>(), std::regex("\\+[0-9]{1,4}")));
  }
}

}  // namespace
