// The wheel of fortune as the dev server serves it: the grant in the poll, the wheel, the spin.
#include <set>

#include "tests/devserver/devserver_suite.h"

namespace {

using namespace devserver_test;

class WheelTest : public DevServerSuite {
 protected:
  // Polling is not a plain read: a new guest's first poll brings the welcome grant, so tests that
  // spin must call this or poll directly beforehand.
  static Json Notice(HttpSession& s) { return Get(s, OpCode::get_notifications)["response"]; }
  // The profile sends the coins as text. A value that is no string or no number throws, which
  // fails the test.
  static int64_t Coins(HttpSession& s) {
    return std::stoll(Get(s, OpCode::get_my_info)["response"]["coins"].get<std::string>());
  }
};

TEST_F(WheelTest, ANewGuestSpinsItsWelcomeWheelOnce) {
  HttpSession s;
  ASSERT_NO_FATAL_FAILURE(SignIn(s, Who::Guest));
  Json n = Notice(s);
  EXPECT_EQ(n["show_wheel_id"], "1");
  EXPECT_EQ(n["lock_wheel"], "0");
  EXPECT_EQ(n["popup_wheel"], "0");
  EXPECT_EQ(Notice(s)["show_wheel_id"], "1") << "polling again grants nothing more";

  Json wheel = Get(s, OpCode::get_wheel, {{"wheel_id", "1"}});
  ASSERT_EQ(Code(wheel), 0) << wheel.dump();
  EXPECT_EQ(wheel["response"]["title"], "Колесо фортуны");
  const Json& prizes = wheel["response"]["prizes"];
  ASSERT_TRUE(prizes.is_array());
  // Two sectors are the least that give a choice, and twelve is the most a wheel may show.
  ASSERT_GE(prizes.size(), 2u);
  ASSERT_LE(prizes.size(), 12u);
  // Serves twice: its size shows that no two sectors share an id, and later the prize won is
  // looked up in it.
  std::set<std::string> ids;
  int pictures = 0;
  for (const auto& p : prizes) {
    for (const char* key : {"id", "title", "image"})
      ASSERT_TRUE(p[key].is_string()) << key << " of " << p.dump();
    ids.insert(p["id"].get<std::string>());
    const std::string image = p["image"];
    // An empty image means a sector without a picture. The other addresses are fetched, so a
    // broken one fails here.
    if (!image.empty()) {
      ++pictures;
      EXPECT_EQ(testsupport::HttpGet(image).status, 200) << image;
    }
  }
  EXPECT_EQ(ids.size(), prizes.size());
  EXPECT_GT(pictures, 0);
  EXPECT_LT(pictures, static_cast<int>(prizes.size())) << "some prizes have no picture";

  // Has to be read before the spin, as the prize may change the balance.
  const int64_t before = Coins(s);
  Json spin = Post(s, OpCode::spin_wheel, {{"wheel_id", "1"}});
  ASSERT_EQ(Code(spin), 0) << spin.dump();
  const Json& r = spin["response"];
  ASSERT_TRUE(r["prize_id"].is_string());
  EXPECT_TRUE(ids.contains(r["prize_id"].get<std::string>())) << "the prize is one the wheel shows";
  ASSERT_TRUE(r["answer"].is_string());
  EXPECT_FALSE(r["answer"].get<std::string>().empty());
  const int64_t after = Coins(s);
  // The spin gives the new balance as a number while the profile gives it as text, so both are
  // compared as integers. The balance may stay equal, since a prize need not add coins.
  EXPECT_EQ(r["new_coins_value"].get<int64_t>(), after);
  EXPECT_GE(after, before);

  // The grant is spent, and stays spent.
  EXPECT_EQ(Notice(s)["show_wheel_id"], "0");
  // The refused second spin must also leave the balance alone, which the next line checks against
  // the value after the first spin.
  EXPECT_EQ(Code(Post(s, OpCode::spin_wheel, {{"wheel_id", "1"}})), 11);
  EXPECT_EQ(Coins(s), after);
}

TEST_F(WheelTest, TheServerChoosesAmongTheSectorsEveryTime) {
  std::set<std::string> seen;
  // A grant allows one spin, so each round signs in a new guest.
  for (int i = 0; i < 12; ++i) {
    HttpSession s;
    ASSERT_NO_FATAL_FAILURE(SignIn(s, Who::Guest));
    // This poll gives the guest the grant; without it there would be nothing to spin.
    ASSERT_EQ(Notice(s)["show_wheel_id"], "1");
    std::set<std::string> ids;
    // The reply is kept in a variable because the loop walks through it by reference; looping over
    // a temporary reply's inner array could leave that reference dangling.
    const Json wheel = Get(s, OpCode::get_wheel, {{"wheel_id", "1"}});
    for (const auto& p : wheel["response"]["prizes"]) ids.insert(p["id"].get<std::string>());
    Json spin = Post(s, OpCode::spin_wheel, {{"wheel_id", "1"}});
    ASSERT_EQ(Code(spin), 0) << spin.dump();
    const std::string prize = spin["response"]["prize_id"];
    EXPECT_TRUE(ids.contains(prize)) << prize;
    seen.insert(prize);
  }
  // The outcome is random, so only two different prizes are asked for. Even with just two equally
  // likely sectors, twelve equal results would come up once in 2048 runs.
  EXPECT_GT(seen.size(), 1u) << "twelve spins, always the same prize";
}

TEST_F(WheelTest, ALockedGrantIsShownLockedAndCannotBeSpun) {
  HttpSession s;
  ASSERT_NO_FATAL_FAILURE(SignIn(s, Who::NoProfile));
  Json n = Notice(s);
  EXPECT_EQ(n["show_wheel_id"], "2");
  EXPECT_EQ(n["lock_wheel"], "1");
  EXPECT_EQ(n["popup_wheel"], "0");
  // A locked wheel can still be looked at; only the spin is refused.
  Json wheel = Get(s, OpCode::get_wheel, {{"wheel_id", "2"}});
  ASSERT_EQ(Code(wheel), 0);
  EXPECT_EQ(wheel["response"]["prizes"].size(), 12u);
  const int64_t before = Coins(s);
  // The refusal must change nothing: the coins stay the same and the grant is not used up.
  EXPECT_EQ(Code(Post(s, OpCode::spin_wheel, {{"wheel_id", "2"}})), 11);
  EXPECT_EQ(Coins(s), before);
  EXPECT_EQ(Notice(s)["show_wheel_id"], "2") << "the locked grant is still there";
}

// The method is part of the case because the wheel is read with Get and spun with Post.
struct WheelCase {
  const char* name;
  OpCode op;
  Method method;
  Who who;
  DataList data;
  int code;
};

void PrintTo(const WheelCase& c, std::ostream* os) { *os << c.name; }

// DevServerSuite is already a test fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WheelOpTest : public DevServerSuite, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(WheelOpTest, AnswersWithTheExpectedCode) {
  const WheelCase& c = GetParam();
  HttpSession s;
  ASSERT_NO_FATAL_FAILURE(SignIn(s, c.who));
  // Without a session there is nobody to grant a wheel to, so that case skips the poll. The
  // member's successful spin in the table relies on it.
  if (c.who != Who::Nobody) Get(s, OpCode::get_notifications);  // the welcome grant
  Json r = Send(s, c.method, c.op, c.data);
  EXPECT_EQ(Code(r), c.code) << r.dump();
}

// An id that is absent, empty, negative or not a number gives 4. A well-formed id gives 11 when
// there is no such wheel, and also when the wheel exists but was not granted: wheel 2 can be read
// in the locked test, yet a guest cannot spin it.
INSTANTIATE_TEST_SUITE_P(
    Requests, WheelOpTest,
    ::testing::Values(
        WheelCase{"GetWithoutSession", OpCode::get_wheel, Method::Get, Who::Nobody, {{"wheel_id", "1"}}, 7},
        WheelCase{
            "SpinWithoutSession", OpCode::spin_wheel, Method::Post, Who::Nobody, {{"wheel_id", "1"}}, 7},
        WheelCase{"GetWithoutId", OpCode::get_wheel, Method::Get, Who::Guest, {}, 4},
        WheelCase{"GetWithWordId", OpCode::get_wheel, Method::Get, Who::Guest, {{"wheel_id", "abc"}}, 4},
        WheelCase{"GetWithSqlId", OpCode::get_wheel, Method::Get, Who::Guest, {{"wheel_id", "1 OR 1=1"}}, 4},
        WheelCase{"GetWithNegativeId", OpCode::get_wheel, Method::Get, Who::Guest, {{"wheel_id", "-1"}}, 4},
        WheelCase{"GetUnknownWheel", OpCode::get_wheel, Method::Get, Who::Guest, {{"wheel_id", "999"}}, 11},
        WheelCase{"SpinWithoutId", OpCode::spin_wheel, Method::Post, Who::Guest, {}, 4},
        WheelCase{"SpinWithEmptyId", OpCode::spin_wheel, Method::Post, Who::Guest, {{"wheel_id", ""}}, 4},
        WheelCase{
            "SpinOfAWheelNotGranted", OpCode::spin_wheel, Method::Post, Who::Guest, {{"wheel_id", "2"}}, 11},
        WheelCase{
            "SpinOfAnUnknownWheel", OpCode::spin_wheel, Method::Post, Who::Member, {{"wheel_id", "999"}}, 11},
        WheelCase{"MemberSpinsTheWelcomeWheel",
                  OpCode::spin_wheel,
                  Method::Post,
                  Who::Member,
                  {{"wheel_id", "1"}},
                  0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
