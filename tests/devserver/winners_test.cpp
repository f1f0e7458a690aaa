// Winners and delivery orders as the dev server serves them.
#include "devserver_suite.h"

namespace devserver_test {
namespace {

class WinnersServerTest : public DevServerSuite {};

TEST_F(WinnersServerTest, TheListHasManyWinnersWithEveryKeyAndPagesByOffset) {
  HttpSession s;
  Json all = Get(s, OpCode::get_winners);
  ASSERT_EQ(Code(all), 0) << all.dump();
  const Json& list = all["response"]["winners"];
  ASSERT_GE(list.size(), 100u);
  // Photo and links are optional in different ways: a winner without a photo has an empty text,
  // one without links lacks the key.
  int photos = 0, links = 0;
  for (const auto& w : list) {
    for (const char* key : {"user_fio", "city", "play_date", "prize_title", "user_id", "photo"})
      ASSERT_TRUE(w[key].is_string()) << key << " of " << w.dump();
    // The date is a number sent as text, so it is parsed before the comparison.
    EXPECT_GT(std::stoll(w["play_date"].get<std::string>()), 0);
    const std::string photo = w["photo"];
    if (!photo.empty()) {
      EXPECT_NE(photo.find("/media/avatar"), std::string::npos) << photo;
      ++photos;
    }
    if (w.contains("links")) {
      ASSERT_TRUE(w["links"].is_array());
      ++links;
    }
  }
  EXPECT_GT(photos, 50);
  EXPECT_LT(photos, static_cast<int>(list.size()));  // some have none
  EXPECT_GT(links, 0);

  Json page = Get(s, OpCode::get_winners, {{"offset", "10"}, {"limit", "5"}});
  ASSERT_EQ(Code(page), 0);
  ASSERT_EQ(page["response"]["winners"].size(), 5u);
  // The offset counts from zero, so the page holds entries 10 to 14 of the full list. This only
  // works if both requests sort the winners alike.
  EXPECT_EQ(page["response"]["winners"][0], list[10]);
  // A limit of 0, one that is too large and a negative offset are refused, not adjusted to the
  // nearest allowed value.
  for (const auto& bad : std::vector<DataList>{{{"limit", "0"}}, {{"limit", "5000"}}, {{"offset", "-1"}}})
    EXPECT_EQ(Code(Get(s, OpCode::get_winners, bad)), 4);
}

TEST_F(WinnersServerTest, TheDemoUserIsAmongTheWinners) {
  HttpSession s;
  Json login = LoginDemo(s);
  ASSERT_EQ(Code(login), 0);
  const Json me = login["response"]["user_id"];
  Json mine = Get(s, OpCode::home_page)["response"]["my_plays"];
  // Holds the title of a won play, the last one if there are several.
  std::string won;
  for (const auto& p : mine)
    if (p["winner"] == "1") won = p["title"];
  // With no won play the search below would look for an empty title and say nothing useful.
  ASSERT_FALSE(won.empty());
  bool listed = false;
  const Json winners = Get(s, OpCode::get_winners)["response"]["winners"];
  // Title and user must match in the same entry; another winner of the same prize does not count.
  for (const auto& w : winners) listed = listed || (w["prize_title"] == won && w["user_id"] == me);
  EXPECT_TRUE(listed);
}

struct OrderCase {
  const char* name;
  DataList data;
  int code;
};

// Builds a full order for play 5, which the demo user has won, so a row can spoil one field and
// leave the rest valid. A self of "0" means by post and "1" means collected.
DataList Address(const char* self, const char* zip, const char* city = "Казань") {
  return {{"play_id", "5"},     {"self_delivery", self}, {"city", city},
          {"street", "Ленина"}, {"building", "5"},       {"corp", ""},
          {"flat", ""},         {"zip_code", zip}};
}

class OrderDeliveryTest : public DevServerSuite, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(OrderDeliveryTest, RefusesWhatIsNotAWinnersFullOrder) {
  HttpSession s;
  ASSERT_EQ(Code(LoginDemo(s)), 0);
  Json r = Post(s, OpCode::order_delivery, GetParam().data);
  EXPECT_EQ(Code(r), GetParam().code) << r.dump();
}

// Post needs a zip code and a city, and a zip of four digits or a city of one space is as bad as
// none. Play 6 is a valid id that this user has not won, so it gives 11 and not 4.
INSTANTIATE_TEST_SUITE_P(
    Refusals, OrderDeliveryTest,
    ::testing::Values(OrderCase{"ByPostWithoutZip", Address("0", ""), 4},
                      OrderCase{"ByPostShortZip", Address("0", "4200"), 4},
                      OrderCase{"ByPostBlankCity", Address("0", "420000", " "), 4},
                      OrderCase{"BadSelfDelivery", Address("2", "420000"), 4},
                      OrderCase{"BadPlayId", DataList{{"play_id", "x"}, {"self_delivery", "1"}}, 4},
                      OrderCase{"NotWon", DataList{{"play_id", "6"}, {"self_delivery", "1"}}, 11},
                      OrderCase{"ControlCharacters", Address("0", "420000", "Ка\x01зань"), 4}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(WinnersServerTest, AnOrderNeedsASignedInUserIsKeptAndTakenOnce) {
  HttpSession nobody;
  // Comes before the successful order, and with the same data, so the 7 can only be due to the
  // session.
  EXPECT_EQ(Code(Post(nobody, OpCode::order_delivery, Address("1", ""))), 7);
  HttpSession s;
  ASSERT_EQ(Code(LoginDemo(s)), 0);
  // Collected by the winner, so the empty zip code is accepted here, unlike in the row by post.
  Json ok = Post(s, OpCode::order_delivery, Address("1", ""));
  ASSERT_EQ(Code(ok), 0) << ok.dump();
  EXPECT_EQ(ok["response"]["delivery_ordered"], "1");
  // Kept across sessions: a second order of the same prize is refused.
  HttpSession again;
  ASSERT_EQ(Code(LoginDemo(again)), 0);
  // Sent by post with the address filled in, so the 4 is due to the earlier order and not to a
  // field.
  EXPECT_EQ(Code(Post(again, OpCode::order_delivery, Address("0", "420000"))), 4);
}

}  // namespace
}  // namespace devserver_test
