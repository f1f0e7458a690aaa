/*
 * Turns the stored cart records into the cart page: records with the same text share one line and
 * are counted as its units. ShopCartPage::Init rebuilds everything from AppData and the goods list
 * in ShopRequest. A line's controls change AppData first and then cause a rebuild, either through
 * the static Refresh that Awake sets or through the removal callback given to the line. Each
 * rebuild destroys the old lines, so code that runs after one must not rely on a line's state. The
 * two totals are sums over single records, not over lines.
 */
#include "store/shop_cart.h"

#include <algorithm>
#include <climits>

#include "core/app_data.h"
#include "core/premium_controller.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "media/image_loader.h"
#include "services/localization_model.h"
#include "store/shop_cart_order.h"
#include "store/shop_logic.h"
#include "store/shop_product_page.h"
#include "store/shop_request.h"

namespace lumora {

namespace {
void Show(engine::Node* node, bool on) {
  if (node) node->SetActive(on);
}
// Both words are looked up for the current language, and the coin word also agrees with the
// number.
std::string PriceLine(const shop::Price& p) {
  return std::to_string(p.rub) + " " + LocalizationModel::GetTextVariantById("руб.") + " · " +
         std::to_string(p.coins) + " " + LocalizationModel::GetCoinsVariant(p.coins);
}
}  // namespace

// ---- line

void ShopCartItem::Init(const Json& itemProps, const std::string& cartData,
                        std::function<void(const Json&)> callback,
                        std::function<void(const std::string&)> removeCallback) {
  cartItemData = cartData;
  onClick = std::move(callback);
  onRemove = std::move(removeCallback);
  // The record and its tiers are copied into the line, so ChangePrice and Click do not depend on
  // the caller's Json staying alive.
  data = itemProps;
  const shop::CartRecord record = shop::ParseRecord(cartData);
  prices.clear();
  for (const Json* tier : shop::Tiers(itemProps)) prices.push_back(*tier);
  if (!prices.empty()) {
    // Position 0 stays selected when the record's tier id matches none of the product's tiers. The
    // index is therefore valid for prices in either case.
    currentValue = 0;
    for (size_t i = 0; i < prices.size(); ++i)
      if (TextFormAt(prices[i], "id") == record.priceId) currentValue = static_cast<int>(i);
    if (priceBlock) {
      priceBlock->SetCountOfValues(static_cast<int>(prices.size()));
      priceBlock->setValue(currentValue);
      // The block gets the bare tier price, since no option ids are passed, while PriceText below
      // includes the options. With a tier of 500 rubles and an option that adds 100, the block
      // gets 500 and the text says 600.
      const shop::Price tier = shop::PriceOf(itemProps, &prices[static_cast<size_t>(currentValue)], {});
      priceBlock->SetProgress(tier.rub, tier.coins);
    }
  }
  // During a line's first Init, ChangePrice returns before touching AppData, so setting the
  // block's value above cannot move a unit to another tier.
  firstLoad = false;
  if (PriceText) {
    auto price = shop::RecordPrice(itemProps, record);
    PriceText->SetText(price ? PriceLine(*price) : "Цена недоступна");
  }
  if (Title) Title->SetText(TextFormAt(itemProps, "title").value_or(""));
  engine::Log("[LOG][CART] options: " + record.options);
  if (const Json* images = Find(itemProps, "images"); Pic && images && images->is_array() && !images->empty())
    if (auto url = AsText((*images)[0])) Pic->LoadImage(*url, false, true, false);

  // A record stores value ids without their option, so each id is searched in every option. The
  // labels follow the order of the ids in the record, and an id that is not found adds no label.
  const Json* options = Find(itemProps, "options");
  if (options && options->is_array() && PropsList && propTemplate)
    for (const auto& valueId : record.OptionIds())
      for (const auto& option : *options) {
        const Json* values = option.is_object() ? Find(option, "values") : nullptr;
        if (!values || !values->is_array()) continue;
        for (const auto& value : *values) {
          if (!value.is_object() || TextFormAt(value, "id") != valueId) continue;
          ShopCartItemProp& prop = propTemplate(*PropsList);
          if (prop.propName) prop.propName->SetText(TextFormAt(option, "title").value_or("") + ":");
          if (prop.propValue) prop.propValue->SetText(TextFormAt(value, "value").value_or(""));
          props.push_back(&prop);
        }
      }
  if (IsDigital()) {
    if (priceBlock) priceBlock->GetNode().SetActive(false);
    Show(AmountControls, false);
    ShopCartOrder::AddedToCartDigitalTitle = TextFormAt(itemProps, "title").value_or("");
  }
  ShowAmount();
}

bool ShopCartItem::IsDigital() const { return shop::ParseRecord(cartItemData).goodsType == shop::kDigital; }

void ShopCartItem::ShowAmount() {
  if (AmountText) AmountText->SetText(std::to_string(amount));
}

// Changes the counter alone: the record behind this unit is already stored, and Plus is the one
// that adds a new one.
void ShopCartItem::AddOne() {
  ++amount;
  ShowAmount();
}

void ShopCartItem::Plus() {
  ++amount;
  AppData::AddItemToCart(cartItemData);
  ShowAmount();
  // Refresh comes last because the page's Init destroys this line's node and builds a new line
  // from the stored records.
  if (ShopCartPage::Refresh) ShopCartPage::Refresh();
}

// Stops at one unit; the last one leaves the cart through RemoveItem.
void ShopCartItem::Minus() {
  if (amount < 2) return;
  --amount;
  AppData::RemoveItemFromCart(cartItemData);
  ShowAmount();
  if (ShopCartPage::Refresh) ShopCartPage::Refresh();
}

// Removes the units one at a time through the page's OnItemRemoved, which drops one stored record
// and rebuilds. A line of three units makes three removals and three rebuilds, and the loop
// counter starts from amount before the first of them.
void ShopCartItem::RemoveItem() {
  // The page rebuilds after each unit; the copies outlive this line.
  auto remove = onRemove;
  const std::string record = cartItemData;
  for (int32_t i = amount; i > 0; --i)
    if (remove) remove(record);
}

void ShopCartItem::ChangePrice() {
  if (!priceBlock) return;
  const int value = priceBlock->getValue();
  if (value == currentValue) return;
  // Remembered before the checks below, so a repeated call with the same value ends at the
  // comparison above.
  currentValue = value;
  if (firstLoad || static_cast<size_t>(value) >= prices.size()) return;
  const shop::CartRecord record = shop::ParseRecord(cartItemData);
  const std::string tierId = TextFormAt(prices[static_cast<size_t>(value)], "id").value_or("");
  // One unit moves to the new tier: a line of several becomes two.
  AppData::RemoveItemFromCart(cartItemData);
  AppData::AddItemToCart(AppData::GetCartProductHash(record.productId, tierId, record.options, ""));
  ShowAmount();
  // The rebuild regroups the records: three units on tier "1" with one moved to tier "2" come back
  // as a line of two and a line of one.
  if (ShopCartPage::Refresh) ShopCartPage::Refresh();
}

void ShopCartItem::Click() {
  if (onClick) onClick(data);
}

// ---- page

void ShopCartPage::Awake() {
  // Refresh is static, so lines reach the page without a pointer to it; the page that woke last is
  // the one rebuilt.
  Refresh = Guard([this] { Init(); });
}

// The map is static and would otherwise keep pointers to this page's lines after the page is gone.
void ShopCartPage::OnDestroy() { cartItemByData.clear(); }

bool ShopCartPage::Shown(const std::string& productId) {
  return shop::FindGoods(ShopRequest::Goods(), productId) != nullptr;
}

// Adds one unit's price, summing in 64 bits and clamping so that a huge total stops at the 32-bit
// limit instead of overflowing. A record whose tier is unknown adds nothing.
void ShopCartPage::AddPrice(const Json& goods, const std::string& record) {
  if (auto price = shop::RecordPrice(goods, shop::ParseRecord(record))) {
    totalRub =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{totalRub} + price->rub, INT32_MIN, INT32_MAX));
    totalCoins =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{totalCoins} + price->coins, INT32_MIN, INT32_MAX));
  }
}

void ShopCartPage::Init() {
  totalRub = totalCoins = 0;
  for (ShopCartItem* line : allProducts) line->GetNode().Destroy();
  allProducts.clear();
  if (buyBtn) buyBtn->GetNode().Destroy();
  buyBtn = nullptr;
  // Must be emptied together with the lines: a leftover entry would make the loop below call
  // AddOne on a destroyed line.
  cartItemByData.clear();

  auto records = AppData::GetAllCartProducts();
  // Sorts a local copy, which gives the lines a steady order by record text and leaves the stored
  // order as it is.
  std::sort(records.begin(), records.end());
  int missing = 0;
  for (const auto& record : records) {
    if (record.empty()) continue;
    engine::Log("[LOG][CART] AddItem: " + record);
    const shop::CartRecord fields = shop::ParseRecord(record);
    const Json* goods = shop::FindGoods(ShopRequest::Goods(), fields.productId);
    if (!goods) {
      // Counts records, so two units of one vanished product count as two.
      ++missing;
      continue;
    }
    if (auto it = cartItemByData.find(record); it != cartItemByData.end()) {
      it->second->AddOne();
    } else if (List && itemTemplate) {
      ShopCartItem& line = itemTemplate(*List);
      line.GetNode().SetName("Line" + std::to_string(allProducts.size()));
      line.Init(*goods, record, Guard([this](const Json& r) { OnItemClick(r); }),
                Guard([this](const std::string& r) { OnItemRemoved(r); }));
      cartItemByData[record] = &line;
      allProducts.push_back(&line);
    }
    // Runs for repeated records too, so two equal records of 600 rubles bring the total to 1200.
    AddPrice(*goods, record);
  }
  if (MissingNote) {
    MissingNote->SetText(missing == 0 ? ""
                                      : "Товаров, которых больше нет в магазине: " + std::to_string(missing) +
                                            ". Они остаются в корзине, но в заказ не войдут.");
    MissingNote->GetNode().SetActive(missing > 0);
  }
  // With no line to show, the page ends here without a buy button, even if MissingNote reports
  // stored records.
  if (allProducts.empty()) {
    Show(EmptyView, true);
    Show(CartMarker, false);
    return;
  }
  if (List && buyTemplate) {
    buyBtn = &buyTemplate(*List);
    if (buyBtn->ButtonText)
      buyBtn->ButtonText->SetText(PremiumController::IsDigitalGood() ? "Перейти к оплате"
                                                                     : "Перейти к оплате и доставке");
    buyBtn->onBtnClicked = Guard([this] { Order(); });
    if (buyBtn->summText) buyBtn->summText->SetText("");
  }
  Show(CartMarker, true);
  Show(EmptyView, false);
  if (totalRub > 0 || totalCoins > 0) WriteSum();
}

void ShopCartPage::WriteSum() {
  if (buyBtn && buyBtn->summText) buyBtn->summText->SetText(shop::SumLabel(totalRub, totalCoins));
}

void ShopCartPage::Recalculate() {
  Init();
  // Init has already summed the same records, so without this reset every price would count twice.
  // Unlike Init, this method writes the sum even when it is zero.
  totalRub = totalCoins = 0;
  for (const auto& record : AppData::GetAllCartProducts())
    if (const Json* goods = shop::FindGoods(ShopRequest::Goods(), shop::ParseRecord(record).productId))
      AddPrice(*goods, record);
  WriteSum();
}

void ShopCartPage::OnItemRemoved(const std::string& record) {
  AppData::RemoveItemFromCart(record);
  Init();
}

// Raises the event that opens the product page before handing it the goods record to fill in.
void ShopCartPage::OnItemClick(const Json& record) {
  onOpenProduct();
  engine::Log("show product page from cart");
  if (fillProduct) fillProduct(record);
}

void ShopCartPage::Order() { onOpenOrder(); }

void ShopCartPage::UpdateCartIcon() { Show(CartMarker, AppData::GetItemCartAmount() > 0); }

}  // namespace lumora
