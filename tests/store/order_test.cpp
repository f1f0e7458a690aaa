// The order page: what checkout sends (delivery by post, pickup, a service), the payment page's
// outcome, the status poll and its limit, the paid and unpaid popups, a refused checkout.
#include <gtest/gtest.h>

#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/toggle.h"
#include "store/shop_cart_order.h"
#include "tests/store/store_fixture.h"

namespace lumora::test {
namespace {

using Data = std::vector<std::pair<std::string, std::string>>;

// Builds the order page by hand and replaces the web view with two hooks. shown, hidden and
// openedStore record what the page asked for; calling onLoaded plays the view reporting a loaded
// address.
class OrderTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    auto& node = scene->Root().CreateChild("Order");
    order = &node.AddComponent<ShopCartOrder>();
    order->ByPost = &node.CreateChild("ByPost").AddComponent<engine::Toggle>();
    order->ByPost->SetIsOnWithoutNotify(true);  // as the scene builds it
    // Loops over the addresses of the page's pointers, so each one is set to an input field of its
    // own.
    for (auto* field :
         {&order->City, &order->Str, &order->Building, &order->Block, &order->Apart, &order->Zip})
      *field = &node.CreateChild("Field").AddComponent<engine::InputField>();
    order->OrderBtn = &node.CreateChild("OrderBtn").AddComponent<engine::Button>();
    // The order matters: index 0 is shown for services and index 1 for goods.
    order->_paymentContainers = {&node.CreateChild("Service"), &node.CreateChild("Goods")};
    // Kept small so a test reaches the limit quickly: three requests with a delay of 2, which the
    // tests pass with waits of 2.5.
    order->orderStatusRequestCountMax = 3;
    order->orderStatusRequestRepeatDelay = 2;
    // Keeps the callback for the test to call. Returning webViewShows lets a test play a view that
    // refuses the page.
    order->showWebView = [this](const std::string& url, std::function<void(const std::string&)> loaded) {
      shown.push_back(url);
      onLoaded = std::move(loaded);
      return webViewShows;
    };
    order->hideWebView = [this] { ++hidden; };
    order->OnOpenStore.Listen([this] { ++openedStore; });
    Frame();
  }
  void Address(const char* city, const char* street, const char* building, const char* block,
               const char* flat, const char* zip) {
    order->City->SetText(city);
    order->Str->SetText(street);
    order->Building->SetText(building);
    order->Block->SetText(block);
    order->Apart->SetText(flat);
    order->Zip->SetText(zip);
  }
  // Checks out and answers with order 7; returns the checkout's transfer.
  size_t Checkout() {
    // Init() reads the cart, so the test stores it beforehand. It also needs pickup, a service or
    // a full address, or no checkout is sent.
    order->Init();
    order->OnOrderBtnPressed();
    size_t i = Only();
    Ok(i, R"({"id":"7","pay_url":"http://main/pay/7?key=k"})");
    return i;
  }
  std::string Field(size_t i, const std::string& key) {
    for (auto& [k, v] : DataOf(i))
      if (k == key) return v;
    return "<none>";
  }
  // Counts over everything sent so far, answered requests included.
  size_t StatusRequests() const {
    size_t n = 0;
    for (size_t i = 0; i < http.sent.size(); ++i)
      if (Wire(i) == OpCodeIndex(OpCode::get_order_status)) ++n;
    return n;
  }
  bool Usable() const { return order->OrderBtn->Interactable(); }

  ShopCartOrder* order = nullptr;
  std::vector<std::string> shown;
  std::function<void(const std::string&)> onLoaded;
  bool webViewShows = true;
  int hidden = 0;
  int openedStore = 0;
};

TEST_F(OrderTest, GoodsByPostCarryTheTypedAddress) {
  Store("11;11;42;|12;21;;|11;11;42;");
  order->Init();
  EXPECT_FALSE(order->_paymentContainers[0]->ActiveSelf());
  EXPECT_TRUE(order->_paymentContainers[1]->ActiveSelf());
  // The block is left empty: that does not stop the order, and its key "corp" is still sent.
  Address("Казань", "Ленина", "5", "", "12", "420000");
  order->OnOrderBtnPressed();
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::checkout_store_cart));
  EXPECT_FALSE(IsGet(i));
  EXPECT_EQ(KeysOf(i), (std::vector<std::string>{"self_delivery", "city", "street", "building", "corp",
                                                 "flat", "zip_code", "goods_js"}));
  EXPECT_EQ(Field(i, "self_delivery"), "0");
  // Values are percent-encoded UTF-8, so "К" becomes %D0%9A.
  EXPECT_EQ(Field(i, "city"), "%D0%9A%D0%B0%D0%B7%D0%B0%D0%BD%D1%8C");
  EXPECT_EQ(Field(i, "zip_code"), "420000");
  // Decoded, this is a "goods" list of two entries. A record's first field becomes id, its second
  // price_id and its third the options, an empty one giving an empty list. Equal records are added
  // up: 11;11;42; is stored twice, so its amount is 2.
  EXPECT_EQ(
      Field(i, "goods_js"),
      "%7B%22goods%22%3A%5B%7B%22id%22%3A%2211%22%2C%22amount%22%3A2%2C%22price_id%22%3A%2211%22%2C%"
      "22options%"
      "22%3A%5B%2242%22%5D%7D%2C%7B%22id%22%3A%2212%22%2C%22amount%22%3A1%2C%22price_id%22%3A%2221%22%2C%"
      "22options%22%3A%5B%5D%7D%5D%7D");
  ASSERT_EQ(http.sent[i].request.files.size(), 1u);
  EXPECT_EQ(http.sent[i].request.files[0].field, "goods");
  // The button is off while the checkout is under way, so a second tap cannot send the order
  // again.
  EXPECT_FALSE(Usable());
  EXPECT_EQ(order->goods.size(), 2u);
  EXPECT_EQ(order->cartItemByData.at("12;21;;"), 1u);
}

TEST_F(OrderTest, PickupAndServicesSendNoAddress) {
  Store("12;21;;");
  order->Init();
  order->ByPost->SetIsOn(false);
  // A city alone would be refused for delivery by post; with pickup the address is neither checked
  // nor sent.
  Address("Казань", "", "", "", "", "");
  order->OnOrderBtnPressed();
  size_t i = Only();
  EXPECT_EQ(KeysOf(i), (std::vector<std::string>{"self_delivery", "goods_js"}));
  EXPECT_EQ(Field(i, "self_delivery"), "1");
  // Answers the first checkout, so that it is no longer pending when Only() looks for the next
  // one.
  Error(i, 4);

  // A service needs no address even with the post toggle on.
  Store("2;2;;digital");
  order->ResetFields();
  order->Init();
  EXPECT_TRUE(order->_paymentContainers[0]->ActiveSelf());
  order->OnOrderBtnPressed();
  size_t j = Only();
  EXPECT_EQ(KeysOf(j), (std::vector<std::string>{"self_delivery", "goods_js"}));
  EXPECT_EQ(Field(j, "self_delivery"), "1");
}

TEST_F(OrderTest, AnIncompleteAddressIsRefusedInTheApp) {
  Store("12;21;;");
  order->Init();
  // An empty block is accepted elsewhere, so it is the missing flat and zip code that refuse this
  // address.
  Address("Казань", "Ленина", "5", "", "", "");
  order->OnOrderBtnPressed();
  // The fields are checked before anything is sent, and the button stays on so the user can
  // complete them and press again.
  EXPECT_TRUE(Pending().empty());
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].infoText, "Не все поля заполнены");
  EXPECT_TRUE(Usable());
}

// A record whose product is no longer sold is left out of the order just as it is left out of the
// cart's lines, yet it stays stored.
TEST_F(OrderTest, OnlyTheLinesTheCartShowsAreOrdered) {
  Store("99;1;;|12;21;;");
  order->Init();
  order->ByPost->SetIsOn(false);
  order->OnOrderBtnPressed();
  EXPECT_EQ(Field(Only(), "goods_js"),
            "%7B%22goods%22%3A%5B%7B%22id%22%3A%2212%22%2C%22amount%22%3A1%2C%22price_id%22%3A%2221%22%2C%"
            "22options%"
            "22%3A%5B%5D%7D%5D%7D");
  Store("99;1;;");
  order->Init();
  order->OnOrderBtnPressed();
  EXPECT_EQ(Pending().size(), 1u);  // nothing new: the cart shows nothing to order
  EXPECT_EQ(Stored(), "99;1;;");
}

// The outcome is read from the address of the loaded page. A fail page hides the view and asks for
// the status once; the unpaid reply then shows the popup and keeps the cart.
TEST_F(OrderTest, AFailPageLeadsToOneStatusRequestAndTheUnpaidPopup) {
  Store("12;21;;");
  order->ByPost->SetIsOn(false);
  Checkout();
  ASSERT_EQ(shown, std::vector<std::string>{"http://main/pay/7?key=k"});
  EXPECT_TRUE(order->waitingForOrder);
  onLoaded("http://main/pay/7?key=k");  // the page itself: nothing ends yet
  EXPECT_TRUE(Pending().empty());
  onLoaded("http://main/pay/7/fail.html?key=k");
  EXPECT_EQ(hidden, 1);
  size_t s = Only();
  EXPECT_TRUE(IsGet(s));
  EXPECT_EQ(DataOf(s), (Data{{"id", "7"}}));
  Ok(s, R"({"payed":"0","new_coins_amount":"120"})");
  // Long enough for several polls at a delay of 2, so the single request shows that a fail page is
  // not polled.
  Wait(10);
  EXPECT_EQ(StatusRequests(), 1u);
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Заказ не оплачен");
  EXPECT_EQ(shell.popups[0].infoText, "Попробуйте оформить Ваш заказ еще раз");
  EXPECT_TRUE(Usable());
  // The balance is taken from the reply even though the order was not paid.
  EXPECT_EQ(UserData::UserBalance(), 120);
  EXPECT_EQ(Stored(), "12;21;;");
  // Closing the view afterwards sends nothing more: the order is no longer awaited.
  order->OnCloseViewBtnPressed();
  EXPECT_TRUE(Pending().empty());
}

// After a success page an unpaid reply may only mean that the payment has not arrived yet, so the
// status is asked again after the delay. With a limit of 3, the third unpaid reply ends the wait
// with the popup.
TEST_F(OrderTest, ASuccessPageIsPolledUpToTheLimit) {
  Store("12;21;;");
  order->ByPost->SetIsOn(false);
  Checkout();
  onLoaded("http://main/pay/7/success.html?key=k");
  for (int n = 0; n < 3; ++n) {
    size_t s = Only();
    Ok(s, R"({"payed":"0","new_coins_amount":"120"})");
    Wait(2.5);
  }
  EXPECT_TRUE(Pending().empty());
  EXPECT_EQ(StatusRequests(), 3u);
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Заказ не оплачен");
  // A new checkout drops a check still due for the last order and starts the count again.
  Checkout();
  onLoaded("http://main/pay/7/success.html?key=k");
  // This reply makes another check due after 2. The checkout that follows drops it, so waiting 2.5
  // sends nothing.
  Ok(Only(), R"({"payed":"0"})");
  Checkout();
  Wait(2.5);
  EXPECT_TRUE(Pending().empty());
  onLoaded("http://main/pay/7/success.html?key=k");
  Ok(Only(), R"({"payed":"0"})");
  Wait(2.5);
  // The count began again with the new checkout, so this first unpaid reply leads to another
  // request, not to the popup.
  EXPECT_EQ(Pending().size(), 1u);
}

TEST_F(OrderTest, APaidOrderKeepsTheCartUntilThePopupIsClosed) {
  Store("2;2;;digital");
  // Set by hand because the cart page, which fills it when recalculating, is not run here.
  ShopCartOrder::AddedToCartDigitalTitle = "Премиум на год";
  Checkout();
  // The user closes the view without a page telling the outcome: the status is asked once.
  order->OnCloseViewBtnPressed();
  Ok(Only(), R"({"payed":"1","new_coins_amount":"90"})");
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Услуга \"Премиум на год\" подключена");
  EXPECT_EQ(shell.popups[0].infoText, "Спасибо за покупку!");
  EXPECT_EQ(Stored(), "2;2;;digital");
  // Closing the popup is what deletes the stored cart and opens the store; until then a paid cart
  // is still there.
  shell.Press(0);
  EXPECT_FALSE(Storage::Prefs().HasKey(AppData::kCartKey));
  EXPECT_EQ(openedStore, 1);
}

TEST_F(OrderTest, PaidGoodsAreAcceptedForTheManager) {
  Store("12;21;;");
  order->ByPost->SetIsOn(false);
  Checkout();
  onLoaded("http://main/pay/7/success.html?key=k");
  // A balance that is not a number must not keep a paid order from being accepted.
  Ok(Only(), R"({"payed":"1","new_coins_amount":"not a number"})");
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Заказ принят");
  EXPECT_EQ(shell.popups[0].infoText, "Спасибо, с Вами свяжется менеджер");
}

// After a failure the page is ready for another press without a new Init(), and no payment page
// has been shown.
TEST_F(OrderTest, ARefusedCheckoutLeavesTheCartAndTheButton) {
  Store("12;21;;");
  order->ByPost->SetIsOn(false);
  order->Init();
  order->OnOrderBtnPressed();
  Error(Only(), 4);
  EXPECT_TRUE(Usable());
  EXPECT_EQ(Stored(), "12;21;;");
  EXPECT_TRUE(shown.empty());
  // A reply without its keys is a failed checkout too.
  order->OnOrderBtnPressed();
  // pay_url is missing, so there is no page to open and the order is not waited for.
  Ok(Only(), R"({"id":"7"})");
  EXPECT_TRUE(Usable());
  EXPECT_FALSE(order->waitingForOrder);
}

TEST_F(OrderTest, APaymentPageTheViewRefusesIsAnUnpaidOrder) {
  Store("12;21;;");
  order->ByPost->SetIsOn(false);
  // Set before Checkout(), because the reply to the checkout is what makes the page try to show
  // the view.
  webViewShows = false;
  Checkout();
  // A refused view can report no page, so the status is asked straight away, and one unpaid reply
  // is enough for the popup.
  size_t s = Only();
  EXPECT_EQ(Wire(s), OpCodeIndex(OpCode::get_order_status));
  Ok(s, R"({"payed":"0"})");
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Заказ не оплачен");
}

}  // namespace
}  // namespace lumora::test
