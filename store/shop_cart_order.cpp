/*
 * Takes the cart through checkout, payment and the status check. OnOrderBtnPressed posts the
 * order, and Respond stores the returned id and opens the payment page. Closing that page, or
 * loading its success or fail address, leads to SendStatus, whose reply ends in a popup or a
 * delayed repeat. The flag waitingForOrder links the steps, so that one checkout starts one chain
 * of status requests. OnEnable must run first, because it installs the reply handlers.
 */
#include "store/shop_cart_order.h"

#include "core/app_data.h"
#include "core/decoder.h"
#include "core/premium_controller.h"
#include "core/server.h"
#include "core/shell.h"
#include "core/user_data.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/selectable.h"
#include "engine/ui/toggle.h"
#include "services/localization_model.h"
#include "store/shop_cart.h"

namespace lumora {

namespace {
std::string TextOf(const engine::InputField* field) { return field ? field->GetText() : std::string(); }
// Does nothing when there is no Shell.
void Popup(InfoPopupData data) {
  if (auto* shell = Shell::Instance()) shell->ShowInfoPopup(std::move(data));
}
}  // namespace

void ShopCartOrder::OnEnable() {
  // A payment page left over from before can no longer start a status request, since
  // OnCloseViewBtnPressed returns while this is false.
  waitingForOrder = false;
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
  // A refused checkout or status check leaves the cart as it was and the button ready for another try.
  OnServerError = [this](OpCode op, const Json& error) {
    if ((op == OpCode::checkout_store_cart || op == OpCode::get_order_status) &&
        !SilentSignInWillRepeat(error))
      SetOrderEnabled(true);
  };
}

void ShopCartOrder::SetOrderEnabled(bool on) {
  if (OrderBtn) OrderBtn->SetInteractable(on);
}

void ShopCartOrder::Init() {
  // The profile record may not be loaded yet; the signed-in name always is.
  std::string name = UserData::GetUserName();
  // A single space is what counts as a missing name here.
  if (name == " ") name = Decoder::Encode(Server::UserName());
  if (Name) Name->SetText(name + " " + Server::UserPhone());
  SetOrderEnabled(true);
  InitList();
}

void ShopCartOrder::InitList() {
  goods.clear();
  cartItemByData.clear();
  // Exactly the lines the cart page shows: a record whose product left the catalogue stays stored
  // but is not ordered.
  const auto records = AppData::GetAllCartProducts();
  auto shown = [](const shop::CartRecord& r) { return ShopCartPage::Shown(r.productId); };
  // OrderLines skips empty and hidden records and numbers the rest by first appearance. The loop
  // below applies the same tests in the same order, so its indexes match goods. Records A, B, A
  // give A with amount 2 and B with amount 1, and the map holds A at 0 and B at 1.
  goods = shop::OrderLines(records, shown);
  for (const auto& record : records)
    if (!record.empty() && shown(shop::ParseRecord(record)) && !cartItemByData.count(record)) {
      // Read before the insertion, so the first record gets 0.
      const size_t next = cartItemByData.size();
      cartItemByData[record] = next;
    }
  const bool service = PremiumController::IsDigitalGood();
  // The size is checked for each container, so a scene may supply fewer than two.
  if (_paymentContainers.size() > 0 && _paymentContainers[0]) _paymentContainers[0]->SetActive(service);
  if (_paymentContainers.size() > 1 && _paymentContainers[1]) _paymentContainers[1]->SetActive(!service);
}

void ShopCartOrder::ResetFields() {
  if (ByPost) ByPost->SetIsOn(true);
  for (auto* field : {City, Str, Building, Block, Apart, Zip})
    if (field) field->SetText("");
  SetOrderEnabled(true);
}

void ShopCartOrder::OnOrderBtnPressed() {
  // A status check still due for an earlier order must not answer for this one.
  CancelInvokes();
  SetRequestTypeAndResetData(RequestType::POST, OpCode::checkout_store_cart);
  // Blocks a second press while the request is under way. Each early return below has to enable
  // the button again; after MakeRequest that is left to Respond and OnServerError.
  SetOrderEnabled(false);
  // Rebuilt at the press, so the order reflects the cart as stored now and not as it was when the
  // page opened.
  InitList();
  if (goods.empty()) {
    ShowErrorPopup("В корзине нет товаров для заказа", nullptr);
    SetOrderEnabled(true);
    return;
  }
  // Goods travel by post when the user asks for it; a service needs no address.
  const bool service = PremiumController::IsDigitalGood();
  // Without a ByPost toggle the order counts as self-delivery.
  const bool byPost = !service && ByPost && ByPost->IsOn();
  // Block and Apart may stay empty; the other four address fields are required.
  if (byPost &&
      (TextOf(City).empty() || TextOf(Str).empty() || TextOf(Building).empty() || TextOf(Zip).empty())) {
    ShowErrorPopup(LocalizationModel::GetTextVariantById("Не все поля заполнены"), nullptr);
    SetOrderEnabled(true);
    return;
  }
  // Must follow SetRequestTypeAndResetData, which starts the request's data anew. A service is
  // sent as "1", like goods the user collects.
  AddData("self_delivery", byPost ? "0" : "1");
  if (byPost) {
    AddData("city", TextOf(City));
    AddData("street", TextOf(Str));
    AddData("building", TextOf(Building));
    AddData("corp", TextOf(Block));
    AddData("flat", TextOf(Apart));
    AddData("zip_code", TextOf(Zip));
  }
  // The same text goes out twice, as binary data under "goods" and as a plain field under
  // "goods_js".
  const std::string goodsJs = GoodsJs(GoodsList{goods});
  AddBinaryData("goods", goodsJs);
  AddData("goods_js", goodsJs);
  engine::Log("[LOG][ORDER] goodsJs: " + goodsJs);
  MakeRequest();
}

void ShopCartOrder::OnCloseViewBtnPressed() {
  if (!waitingForOrder) return;
  // Cleared before sending, so if the page's address and the close button both lead here, the
  // second call returns above.
  waitingForOrder = false;
  SendStatus();
}

void ShopCartOrder::SendStatus() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_order_status);
  AddData("id", orderId);
  MakeRequest();
}

void ShopCartOrder::ProcessLoadedPage(const std::string& pageUrl) {
  // Rewritten for every loaded page, so Respond sees the outcome of the last one. It has to be set
  // before the status request goes out, and pages that are neither outcome leave the view open.
  isSuccessPage = shop::IsSuccessPage(pageUrl);
  if (isSuccessPage || shop::IsFailPage(pageUrl)) {
    if (hideWebView) hideWebView();
    OnCloseViewBtnPressed();
  }
}

void ShopCartOrder::Respond(const ServerRespond& respond) {
  if (!respond.data) return;
  const Json& reply = *respond.data;
  if (respond.opCode == OpCode::checkout_store_cart) {
    // Each new order starts with its full number of status checks and without the previous order's
    // page outcome.
    orderStatusRequestCount = 0;
    isSuccessPage = false;
    auto id = TextFormAt(reply, "id");
    auto payUrl = AsTextAt(reply, "pay_url");
    if (!id || !payUrl) {
      engine::Log("[LOG][ORDER] the checkout reply has no id or pay_url");
      ShowErrorPopup("Не удалось оформить заказ. Попробуйте ещё раз.", nullptr);
      SetOrderEnabled(true);
      return;
    }
    orderId = *id;
    // Must be set before showWebView: if the page is not shown, OnCloseViewBtnPressed below sends
    // the status request only while this is true.
    waitingForOrder = true;
    engine::Log("[LOG][ORDER] pay_url: " + *payUrl);
    const bool shown =
        showWebView &&
        showWebView(*payUrl, Guard([this](const std::string& url) { ProcessLoadedPage(url); }));
    // A payment page that cannot be shown is a payment that did not happen: the status says so.
    if (!shown) OnCloseViewBtnPressed();
    return;
  }
  if (respond.opCode != OpCode::get_order_status) return;
  ++orderStatusRequestCount;
  // The balance is taken from any status reply that carries it, paid or not. The range is checked
  // before the cast, so a value beyond 32 bits is logged and not cut down.
  if (const Json* coins = Find(reply, "new_coins_amount")) {
    if (auto value = IntOrText(*coins); value && *value >= INT32_MIN && *value <= INT32_MAX)
      UserData::SetUserBalance(static_cast<int32_t>(*value));
    else
      engine::Log("[LOG][ORDER] new_coins_amount is not a 32-bit integer");
  }
  if (TextFormAt(reply, "payed") == "1") {
    std::string title, message;
    if (PremiumController::IsDigitalGood()) {
      title = LocalizationModel::GetTextVariantById("Услуга \"" + AddedToCartDigitalTitle + "\" подключена");
      message = LocalizationModel::GetTextVariantById("Спасибо за покупку!");
    } else {
      title = LocalizationModel::GetTextVariantById("Заказ принят");
      message = LocalizationModel::GetTextVariantById("Спасибо, с Вами свяжется менеджер");
    }
    // The cart is emptied when the popup's callback runs, not when the reply arrives, and the
    // store opens after that.
    Popup(InfoPopupData(title, message, 0, "OK", "", "", Guard([this] {
                          AppData::RemoveAllFromCart();
                          OnOpenStore();
                        }),
                        {}, false, true));
    return;
  }
  // Repeats only after the success page, where the payment may not have reached the server's
  // status yet. With a maximum of 5, unpaid replies 1 to 4 schedule another check and the fifth
  // falls through to the popup. After a fail page or a closed view, one reply decides.
  if (isSuccessPage && orderStatusRequestCount < orderStatusRequestCountMax) {
    Invoke(Guard([this] { SendStatus(); }), orderStatusRequestRepeatDelay);
    return;
  }
  Popup(InfoPopupData(LocalizationModel::GetTextVariantById("Заказ не оплачен"),
                      LocalizationModel::GetTextVariantById("Попробуйте оформить Ваш заказ еще раз"), 0, "OK",
                      "", "", {}, {}, false, true));
  // The cart is left untouched, so the same order can be tried again.
  SetOrderEnabled(true);
}

}  // namespace lumora
