/*
 * Puts a cart page into a test scene over a known catalogue and lets tests set and read the stored
 * cart as plain text. The base fixture comes up first, then the catalogue is set, and then the
 * page is wired with templates that build a bare line or buy button whenever the page asks for
 * one. Tests write a cart with Store, let the page or product code work on it, and read the
 * outcome through Stored, Line and Sum. The catalogue and the preferences are reached through
 * static calls, not through the fixture's members, so the catalogue is dropped again on teardown.
 */
#pragma once
#include <string>

#include "core/app_data.h"
#include "core/storage.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "store/shop_cart.h"
#include "store/shop_product_page.h"
#include "store/shop_request.h"
#include "tests/core/request_fixture.h"

namespace lumora::test {

// A catalogue of a service and two goods: the shirt has two tiers and an option adding 100.
inline const char* kCatalogue = R"([
  {"id": "2", "title": "Премиум на год", "goods_type": "digital", "prices": [{"id": 2, "rub": 2490, "coins": 250}]},
  {"id": "11", "title": "Футболка", "goods_type": "goods",
   "prices": [{"id": 11, "rub": 500, "coins": 50}, {"id": 12, "rub": 400, "coins": 150}],
   "options": [{"id": "30", "title": "Размер", "values": [{"id": "41", "value": "S"}, {"id": "42", "value": "XL", "add_to_price": 100}]}]},
  {"id": "12", "title": "Кружка", "goods_type": "goods", "prices": [{"id": 21, "rub": 300, "coins": 30}]}
])";

// The cart page with bare lines (labels, a tier slider) in a scene over a fake back end.
class StoreFixture : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    // Set before the cart page exists, so the page has product data from its first frame.
    ShopRequest::SetGoods(Json::parse(kCatalogue));
    auto& node = scene->Root().CreateChild("Cart");
    cart = &node.AddComponent<ShopCartPage>();
    cart->List = &node.CreateChild("List");
    cart->EmptyView = &node.CreateChild("Empty");
    cart->MissingNote = &node.CreateChild("Missing").AddComponent<engine::Label>();
    cart->itemTemplate = [](engine::Node& list) -> ShopCartItem& {
      auto& n = list.CreateChild("Line");
      auto& line = n.AddComponent<ShopCartItem>();
      line.Title = &n.CreateChild("Title").AddComponent<engine::Label>();
      line.AmountText = &n.CreateChild("Amount").AddComponent<engine::Label>();
      line.PriceText = &n.CreateChild("Price").AddComponent<engine::Label>();
      auto& tiers = n.CreateChild("Tiers");
      line.priceBlock = &tiers.AddComponent<PriceProgressBlock>();
      line.priceBlock->slider = &tiers.AddComponent<engine::Slider>();
      // The handler keeps its own copy of the line's address, since the reference is local to this
      // template. A test that moves the slider thereby reprices that line.
      line.priceBlock->slider->onValueChanged.Listen(line.Guard([l = &line](float) { l->ChangePrice(); }));
      return line;
    };
    cart->buyTemplate = [](engine::Node& list) -> ShopCartBuyBtn& {
      auto& n = list.CreateChild("BuyBtn");
      auto& buy = n.AddComponent<ShopCartBuyBtn>();
      buy.summText = &n.CreateChild("Sum").AddComponent<engine::Label>();
      buy.ButtonText = &n.CreateChild("Text").AddComponent<engine::Label>();
      return buy;
    };
    // Runs only after the views and both templates are in place, so the page does not start half
    // wired.
    Frame();
  }
  void TearDown() override {
    // The catalogue is static and would otherwise carry over into the next test of the process.
    ShopRequest::ForgetGoods();
    RequestFixture::TearDown();
  }

  // Writes the preference directly and does not tell the page, so a test can plant any record,
  // damaged ones included.
  void Store(const std::string& text) { Storage::Prefs().SetString(AppData::kCartKey, text); }
  std::string Stored() const { return Storage::Prefs().GetString(AppData::kCartKey).value_or("<none>"); }
  // The live lines (those not yet destroyed at the end of the frame).
  ShopCartItem& Line(size_t i) { return *cart->allProducts.at(i); }
  // Gives "" when there is no buy button or it has no label, so an empty result can mean that no
  // sum is shown at all.
  std::string Sum() const {
    return cart->buyBtn && cart->buyBtn->summText ? cart->buyBtn->summText->GetText() : "";
  }

  ShopCartPage* cart = nullptr;
};

}  // namespace lumora::test
