// Adverts for coins: the server's wait between rewarded adverts and the balance it credits.
#include <filesystem>
#include <memory>

#include "devserver/console.h"
#include "devserver/database.h"
#include "devserver/ops.h"
#include "devserver/sessions.h"
#include "devserver/users.h"
#include "tests/devserver/devserver_suite.h"

namespace {

using namespace devserver_test;
using lumora::devserver::CreateGuest;
using lumora::devserver::Database;
using lumora::devserver::FindUserById;
using lumora::devserver::IncomingRequest;
using lumora::devserver::OpContext;
using lumora::devserver::OpResult;
using lumora::devserver::Registry;
using lumora::devserver::SeedContext;
using lumora::devserver::ServerSettings;

// Checks that a rewarded advert goes through an offer, a claim and a wait, and that the coins land
// in the stored balance. The clock cases call the operation handlers directly and pass the time as
// an offset from kStart, so no case has to sleep. The HTTP cases repeat the path with real
// sessions, and the restart case runs two servers in turn on one data directory. In each of them
// get_ad_for_earn has to come before take_reward_for_ad, or the claim is refused with 11.
constexpr int64_t kStart = 1'700'000'000;

// The operations in process, so a case can move the server's clock.
class AdsClockTest : public ::testing::Test {
 protected:
  // The process id and the test name keep parallel runs out of each other's directory. It is
  // cleared first in case an earlier run with the same id left files there.
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("lumora-ads-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    db = std::make_unique<Database>(dir / "backend.db");
    lumora::devserver::RegisterAllAreas(registry);
    // The areas are registered first so that Prepare finds them, and the guest is created last
    // because it needs a prepared database.
    registry.Prepare(*db, SeedContext{kStart, settings});
    user = CreateGuest(*db, "0123456789abcdef0123456789abcdef", "2", kStart);
  }
  void TearDown() override {
    // Closes the database before its files are deleted.
    db.reset();
    std::filesystem::remove_all(dir);
  }
  // Builds a new context for each call and hands over user as the signed-in account, so no cookie
  // or session is involved. The operation must be registered, because the result of Find is used
  // unchecked.
  OpResult Call(OpCode op, int64_t now) {
    IncomingRequest in;
    in.method = "GET";
    in.op = op;
    OpContext ctx{in, *db, sms, settings, now, user, std::nullopt, false, std::nullopt, &registry};
    return registry.Find(op)->handler(ctx);
  }
  int64_t Coins() { return FindUserById(*db, user)->coins; }
  // Not a plain query: when the answer is 0, this call also opens the offer that the next claim
  // uses up.
  int64_t Wait(int64_t now) {
    OpResult r = Call(OpCode::get_ad_for_earn, now);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.response["show_ads"], "1");
    return r.response["allow_register_after"].get<int64_t>();
  }

  std::filesystem::path dir;
  std::unique_ptr<Database> db;
  Registry registry;
  ServerSettings settings{"", ""};
  // Must stay above sms, which is built from it; members are initialised in the order they are
  // declared.
  lumora::devserver::Console console{true};
  lumora::devserver::SmsOutbox sms{console};
  int64_t user = 0;
};

TEST_F(AdsClockTest, RewardsOneAdvertPerWaitAndCreditsTheBalance) {
  const int64_t start = Coins();
  EXPECT_EQ(Wait(kStart), 0);
  OpResult first = Call(OpCode::take_reward_for_ad, kStart + 12);
  ASSERT_TRUE(first.ok) << first.why;
  const int64_t reward = first.response["reward"].get<int64_t>();
  const int64_t wait = first.response["allow_register_after"].get<int64_t>();
  EXPECT_GT(reward, 0);
  EXPECT_GT(wait, 0);
  EXPECT_EQ(first.response["new_coins_value"].get<int64_t>(), start + reward);
  // Reads the stored row, so a reply that merely reports the new balance is not enough.
  EXPECT_EQ(Coins(), start + reward);

  // Claiming again at once, or before the wait is over, credits nothing.
  EXPECT_EQ(Call(OpCode::take_reward_for_ad, kStart + 13).code, 11);
  // The wait counts from the claim at kStart + 12. With a wait of 60, for example, it ends at
  // kStart + 72, and at kStart + 71 one second is left.
  EXPECT_EQ(Wait(kStart + 12 + wait - 1), 1);
  // The call just above asked too early and so opened no offer; the claim is still refused.
  EXPECT_EQ(Call(OpCode::take_reward_for_ad, kStart + 12 + wait - 1).code, 11);
  EXPECT_EQ(Coins(), start + reward);

  // After the wait a reward needs a fresh offer first.
  EXPECT_EQ(Call(OpCode::take_reward_for_ad, kStart + 12 + wait).code, 11);
  EXPECT_EQ(Wait(kStart + 12 + wait), 0);
  OpResult second = Call(OpCode::take_reward_for_ad, kStart + 12 + wait + 10);
  ASSERT_TRUE(second.ok) << second.why;
  // Three refused claims lie between the two paid ones, and the balance has grown by exactly two
  // rewards.
  EXPECT_EQ(Coins(), start + 2 * reward);
}

TEST_F(AdsClockTest, NoRewardWithoutAnOffer) {
  const int64_t start = Coins();
  EXPECT_EQ(Call(OpCode::take_reward_for_ad, kStart).code, 11);
  EXPECT_EQ(Coins(), start);
}

// Over HTTP, as the app calls it.
class AdsHttpTest : public DevServerSuite {};

TEST_F(AdsHttpTest, SignedOutUsersGetNoAdverts) {
  HttpSession s;
  EXPECT_EQ(Code(Get(s, OpCode::get_ad_for_earn)), 7);
  EXPECT_EQ(Code(Get(s, OpCode::take_reward_for_ad)), 7);
}

TEST_F(AdsHttpTest, GuestEarnsCoinsAndTheBalanceIsStored) {
  HttpSession s;
  Json login = Post(s, OpCode::login, {{"guest_id", FreshGuestId()}, {"os", "2"}});
  ASSERT_EQ(Code(login), 0) << login.dump();
  const int64_t start = login["response"]["new_coins_value"].get<int64_t>();

  Json offer = Get(s, OpCode::get_ad_for_earn);
  ASSERT_EQ(Code(offer), 0) << offer.dump();
  EXPECT_EQ(offer["response"]["show_ads"], "1");
  EXPECT_EQ(offer["response"]["allow_register_after"], 0);

  Json reward = Get(s, OpCode::take_reward_for_ad);
  ASSERT_EQ(Code(reward), 0) << reward.dump();
  const int64_t coins = start + reward["response"]["reward"].get<int64_t>();
  EXPECT_EQ(reward["response"]["new_coins_value"], coins);
  EXPECT_EQ(Get(s, OpCode::get_my_info)["response"]["coins"], std::to_string(coins));

  Json again = Get(s, OpCode::get_ad_for_earn);
  // The real clock cannot be moved here, so only a wait above zero is checked; its exact end is
  // covered by the clock cases.
  EXPECT_GT(again["response"]["allow_register_after"].get<int64_t>(), 0);
  EXPECT_EQ(Code(Get(s, OpCode::take_reward_for_ad)), 11);
  EXPECT_EQ(Get(s, OpCode::get_my_info)["response"]["coins"], std::to_string(coins));
}

// Uses no fixture because it needs two server processes of its own, one after the other. Each
// block ends its server before the next one opens the directory.
TEST(AdsRestartTest, TheCreditedBalanceSurvivesARestart) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("lumora-ads-restart-" + std::to_string(::getpid())))
          .string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string guest = "fedcba9876543210fedcba9876543210";
  int64_t coins = 0;
  {
    DevServer server(DevServer::Options{false, {}, dir});
    HttpSession s;
    ASSERT_EQ(Code(Body(s.PostForm(testsupport::BackendGetUrl(server.MainUrl(), Wire(OpCode::login)),
                                   testsupport::BackendFormBody({{"guest_id", guest}, {"os", "2"}})))),
              0);
    // The reply is dropped, but the call is needed: without an offer the claim below would get 11.
    Body(s.Get(testsupport::BackendGetUrl(server.MainUrl(), Wire(OpCode::get_ad_for_earn))));
    Json r = Body(s.Get(testsupport::BackendGetUrl(server.MainUrl(), Wire(OpCode::take_reward_for_ad))));
    ASSERT_EQ(Code(r), 0) << r.dump();
    coins = r["response"]["new_coins_value"].get<int64_t>();
  }
  {
    DevServer server(DevServer::Options{false, {}, dir});
    HttpSession s;
    Json login = Body(s.PostForm(testsupport::BackendGetUrl(server.MainUrl(), Wire(OpCode::login)),
                                 testsupport::BackendFormBody({{"guest_id", guest}, {"os", "2"}})));
    ASSERT_EQ(Code(login), 0) << login.dump();
    // The same guest id must find the same account with the exact balance; a newly created guest
    // would not have the advert's coins.
    EXPECT_EQ(login["response"]["new_coins_value"], coins);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
