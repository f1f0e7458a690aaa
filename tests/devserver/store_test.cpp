// The store as the dev server serves it: the catalogue, what checkout takes and refuses, the
// payment page's buttons and the order's status.
#include "devserver_suite.h"

namespace devserver_test {
namespace {

using testsupport::FormPart;
using testsupport::HttpGet;

class StoreServerTest : public DevServerSuite {
 protected:
  // A checkout as the app sends it: the form's data parts and the "goods" file part.
  static Json Checkout(HttpSession& s, const DataList& data) {
    // The cart itself travels as JSON in the goods_js data field. The file part named goods has a
    // fixed body, so changing a cart means changing the data only.
    std::vector<FormPart> parts;
    for (const auto& [k, v] : data)
      parts.push_back(FormPart{"data[" + k + "]", testsupport::UriEscape(v), "", ""});
    parts.push_back(FormPart{"goods", "goods", "goods", "application/octet-stream"});
    return Body(s.PostMultipart(BackendGetUrl(Main(), Wire(OpCode::checkout_store_cart)), parts));
  }
  // Keeps what stands before the last "/backend/" of the main address. Without that part rfind
  // gives npos, and substr then returns the whole address.
  static std::string Origin() { return Main().substr(0, Main().rfind("/backend/")); }
};

TEST_F(StoreServerTest, TheCatalogueHasServicesAndGoodsWithTiersOptionsAndPictures) {
  HttpSession s;
  Json reply = Get(s, OpCode::get_store);
  ASSERT_EQ(Code(reply), 0) << reply.dump();
  // The last counter is for option values that change the price; the catalogue must have at least
  // one of them.
  int services = 0, goods = 0, additions = 0;
  for (const auto& g : reply["response"]["goods"]) {
    (g["goods_type"] == "digital" ? services : goods)++;
    ASSERT_TRUE(g["id"].is_string());
    ASSERT_FALSE(g["prices"].empty()) << g.dump();
    EXPECT_NE(g["images"][0].get<std::string>().find("/media/"), std::string::npos);
    if (g.contains("options"))
      for (const auto& o : g["options"])
        for (const auto& v : o["values"]) additions += v.contains("add_to_price") ? 1 : 0;
  }
  EXPECT_GT(services, 0);
  EXPECT_GT(goods, 1);
  EXPECT_GT(additions, 0);
  // The link is fetched as well, so a rules page that does not answer fails the test.
  EXPECT_EQ(HttpGet(reply["response"]["pay_rules_link"]).status, 200);
}

TEST_F(StoreServerTest, CheckoutRefusesWhatTheCatalogueDoesNotSell) {
  HttpSession s;
  ASSERT_EQ(Code(LoginDemo(s)), 0);
  // Collecting the order needs no address, so the refusals in the loop come from the cart alone.
  const DataList pickup = {{"self_delivery", "1"}};
  // Copies the pickup fields on each call, so one case's cart does not stay in the list for the
  // next.
  auto with = [&](const std::string& goodsJs) {
    DataList d = pickup;
    d.emplace_back("goods_js", goodsJs);
    return d;
  };
  // Good 12 with price 21 is accepted further down, and most carts here spoil one part of that:
  // the amount is 0, option 999 is unknown, or price 1 is used, which goes with good 1. An empty
  // cart, text that is not JSON and an unknown good get the same code 4.
  for (
      const char* bad :
      {R"({"goods":[]})", "not json", R"({"goods":[{"id":"99","amount":1,"price_id":"1","options":[]}]})",
       R"({"goods":[{"id":"12","amount":1,"price_id":"1","options":[]}]})",
       R"({"goods":[{"id":"12","amount":0,"price_id":"21","options":[]}]})",
       R"({"goods":[{"id":"12","amount":1,"price_id":"21","options":["999"]}]})",
       // A service goes alone.
       R"({"goods":[{"id":"1","amount":1,"price_id":"1","options":[]},{"id":"12","amount":1,"price_id":"21","options":[]}]})"})
    EXPECT_EQ(Code(Checkout(s, with(bad))), 4) << bad;
  // By post the address is required.
  const std::string mug = R"({"goods":[{"id":"12","amount":2,"price_id":"21","options":["42"]}]})";
  // Only the city is given, while street, building and zip code are absent. The full address that
  // follows passes with corp and flat empty, so those two are optional.
  EXPECT_EQ(Code(Checkout(s, {{"self_delivery", "0"}, {"goods_js", mug}, {"city", "Казань"}})), 4);
  Json ok = Checkout(s, {{"self_delivery", "0"},
                         {"city", "Казань"},
                         {"street", "Ленина"},
                         {"building", "5"},
                         {"corp", ""},
                         {"flat", ""},
                         {"zip_code", "420000"},
                         {"goods_js", mug}});
  ASSERT_EQ(Code(ok), 0) << ok.dump();
  EXPECT_TRUE(ok["response"]["id"].is_string());
  // Not signed in: no order.
  HttpSession guest;
  // The same cart passed for a signed-in user, so the 7 is about the session.
  EXPECT_EQ(Code(Checkout(guest, with(mug))), 7);
}

TEST_F(StoreServerTest, ThePaymentPageRedirectsAndTheStatusFollows) {
  HttpSession s;
  ASSERT_EQ(Code(LoginDemo(s)), 0);
  Json order =
      Checkout(s, {{"self_delivery", "1"},
                   {"goods_js", R"({"goods":[{"id":"1","amount":1,"price_id":"1","options":[]}]})"}});
  ASSERT_EQ(Code(order), 0) << order.dump();
  const std::string id = order["response"]["id"], url = order["response"]["pay_url"];
  // Calling rfind with position 0 tests only the start of the text, so this checks a prefix: the
  // address must begin with the order's own page and a key.
  ASSERT_EQ(url.rfind(Origin() + "/pay/" + id + "?key=", 0), 0u) << url;
  // Keeps the leading question mark, so the key can be appended as it stands to each of the page's
  // paths below.
  const std::string query = url.substr(url.find('?'));
  const std::string page = Origin() + "/pay/" + id;
  // Asks the server anew on each call. The lambda returns a copy of the value; a reference would
  // point into a reply that is gone once the call ends.
  auto status = [&] { return Get(s, OpCode::get_order_status, {{"id", id}})["response"]["payed"]; };

  HttpResult shown = HttpGet(url);
  EXPECT_EQ(shown.status, 200);
  EXPECT_NE(shown.body.find("Оплатить"), std::string::npos);
  // Before a button is pressed, the location is the payment page's own address.
  EXPECT_EQ(Body(HttpGet(page + "/location" + query))["url"], url);
  EXPECT_EQ(HttpGet(page + "?key=wrong").status, 404);
  EXPECT_EQ(HttpGet(page + "/pay?key=wrong").status, 404);
  // Read after the pay request with the wrong key, so it also shows that such a request does not
  // pay the order.
  EXPECT_EQ(status(), "0");

  HttpResult refused = HttpGet(page + "/fail" + query);
  EXPECT_EQ(refused.status, 303);
  EXPECT_NE(refused.headers.find("/fail.html"), std::string::npos);
  // The redirect is not followed by HttpGet, which is why the 303 could be seen above. The test
  // loads the target itself, and the location then names that page.
  HttpGet(page + "/fail.html" + query);
  EXPECT_EQ(Body(HttpGet(page + "/location" + query))["url"], page + "/fail.html" + query);
  EXPECT_EQ(status(), "0");

  // The same order is paid after a failed attempt, so a failure must leave it open for another
  // try.
  HttpResult paid = HttpGet(page + "/pay" + query);
  EXPECT_EQ(paid.status, 303);
  EXPECT_NE(paid.headers.find("/success.html"), std::string::npos);
  EXPECT_EQ(status(), "1");
  Json reply = Get(s, OpCode::get_order_status, {{"id", id}});
  EXPECT_TRUE(reply["response"]["new_coins_amount"].is_string());
  // Another user's order is not found; a malformed id is refused.
  HttpSession other;
  ASSERT_EQ(Code(LoginPhone(other, "+79990000002")), 0);
  // The id is the one its owner has just read with success, so the 11 depends on who asks.
  EXPECT_EQ(Code(Get(other, OpCode::get_order_status, {{"id", id}})), 11);
  EXPECT_EQ(Code(Get(s, OpCode::get_order_status, {{"id", "x"}})), 4);
}

}  // namespace
}  // namespace devserver_test
