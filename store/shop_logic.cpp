/*
 * Computes prices, order lines and cart rules from goods records and cart record texts, without
 * touching a widget. ParseRecord splits a stored text into ids, the tier functions find the
 * matching price entry, and PriceOf joins that entry with the option additions for every caller.
 * Lookups return pointers into the Json passed in, which must stay alive and unchanged while they
 * are used. Damaged input gives empty fields, null, zero or nullopt, and sums stop at the 32-bit
 * limits.
 */
#include "store/shop_logic.h"

#include <climits>
#include <functional>
#include <map>

#include "services/localization_model.h"

namespace lumora::shop {

int32_t Int32Of(const Json* v) {
  if (!v) return 0;
  std::optional<int64_t> n = IntOrText(*v);
  // Reached when IntOrText yields nothing for a fractional number. The cast drops the fraction, so
  // 99.9 gives 99, and a fractional number outside the 32-bit range gives 0.
  if (!n && v->is_number_float()) {
    const double d = v->get<double>();
    if (d >= INT32_MIN && d <= INT32_MAX) n = static_cast<int64_t>(d);
  }
  if (!n) return 0;
  if (*n > INT32_MAX) return INT32_MAX;
  if (*n < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(*n);
}

const Json* FindGoods(const Json& goods, const std::string& id) {
  if (!goods.is_array()) return nullptr;
  for (const auto& g : goods)
    if (g.is_object() && TextFormAt(g, "id") == id) return &g;
  // A miss is null; with duplicate ids the first record wins.
  return nullptr;
}

bool IsService(const Json& goods) { return TextFormAt(goods, "goods_type") == kDigital; }

namespace {

// Keeps empty parts, so positions stay meaningful: "12;;41" gives "12", "" and "41". An empty text
// gives one empty part.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// Accepts a non-object as well, which lets callers pass array elements without checking them
// first.
const Json* List(const Json& obj, std::string_view key) {
  const Json* v = obj.is_object() ? Find(obj, key) : nullptr;
  return v && v->is_array() ? v : nullptr;
}

// Adds in 64 bits and clamps: 2147483647 plus 1 stays 2147483647.
int32_t Add(int32_t a, int32_t b) {
  const int64_t s = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

}  // namespace

std::vector<std::string> CartRecord::OptionIds() const {
  std::vector<std::string> ids;
  if (options.empty()) return ids;
  // Empty parts are dropped, so "41,,52" gives "41" and "52".
  for (auto& id : Split(options, ','))
    if (!id.empty()) ids.push_back(std::move(id));
  return ids;
}

CartRecord ParseRecord(const std::string& record) {
  auto parts = Split(record, ';');
  CartRecord r;
  // Counted before the resize, so it tells how many fields the text really had. For "12;3" it is
  // 2, while options and goodsType come out empty. Fields past the fourth are counted but not
  // read.
  r.fields = parts.size();
  parts.resize(std::max<size_t>(parts.size(), 4));
  r.productId = parts[0];
  r.priceId = parts[1];
  r.options = parts[2];
  r.goodsType = parts[3];
  return r;
}

// Entries that are not objects are skipped, so a position here, and in TierAt, counts usable tiers
// and not raw array elements.
std::vector<const Json*> Tiers(const Json& goods) {
  std::vector<const Json*> tiers;
  if (const Json* prices = List(goods, "prices"))
    for (const auto& p : *prices)
      if (p.is_object()) tiers.push_back(&p);
  return tiers;
}

const Json* TierById(const Json& goods, const std::string& priceId) {
  for (const Json* t : Tiers(goods))
    if (TextFormAt(*t, "id") == priceId) return t;
  return nullptr;
}

// A position past the end gives null, which PriceOf turns into a zero price.
const Json* TierAt(const Json& goods, size_t index) {
  auto tiers = Tiers(goods);
  return index < tiers.size() ? tiers[index] : nullptr;
}

int32_t OptionsAddition(const Json& goods, const std::vector<std::string>& valueIds) {
  int32_t add = 0;
  const Json* options = List(goods, "options");
  if (!options) return 0;
  for (const auto& id : valueIds) {
    for (const auto& option : *options) {
      const Json* values = List(option, "values");
      if (!values) continue;
      // The search does not stop at a match: an id present in two options adds both amounts.
      // Values "41" with 100 and "52" with 50 add 150 together, and an unknown id adds nothing.
      for (const auto& v : *values)
        if (v.is_object() && TextFormAt(v, "id") == id) add = Add(add, Int32Of(Find(v, "add_to_price")));
    }
  }
  return add;
}

// Options raise the ruble price alone. A tier of 500 rubles and 50 coins with an option of 100
// costs 600 rubles or 50 coins.
Price PriceOf(const Json& goods, const Json* tier, const std::vector<std::string>& valueIds) {
  if (!tier) return {};
  return Price{Add(Int32Of(Find(*tier, "rub")), OptionsAddition(goods, valueIds)),
               Int32Of(Find(*tier, "coins"))};
}

std::optional<Price> RecordPrice(const Json& goods, const CartRecord& record) {
  const Json* tier = TierById(goods, record.priceId);
  // Kept apart from a zero price, so callers can tell an unknown tier from a free one.
  if (!tier) return std::nullopt;
  return PriceOf(goods, tier, record.OptionIds());
}

std::optional<std::string> TilePriceText(const Json& goods) {
  const std::string rub = LocalizationModel::GetTextVariantById("руб.");
  // The cases are tried in order: an options list, even an empty one, then a single "price", then
  // bare tiers.
  if (const Json* options = List(goods, "options")) {
    // The tile shows what the product page opens with: the first tier, each option's first value.
    std::vector<std::string> first;
    for (const auto& option : *options) {
      const Json* values = List(option, "values");
      // An option without a usable first value is passed over and adds nothing to the price.
      if (values && !values->empty() && (*values)[0].is_object())
        if (auto id = TextFormAt((*values)[0], "id")) first.push_back(*id);
    }
    const Price p = PriceOf(goods, TierAt(goods, 0), first);
    return std::to_string(p.coins) + " " + LocalizationModel::GetCoinsVariant(p.coins) + "\n" +
           std::to_string(p.rub) + " " + rub;
  }
  if (goods.is_object() && Find(goods, "price")) {
    // The one number serves as both prices: 50 is shown as 50 coins and 50 rubles.
    const int32_t price = Int32Of(Find(goods, "price"));
    return std::to_string(price) + " " + LocalizationModel::GetCoinsVariant(price) + "\n" +
           std::to_string(price) + " " + rub;
  }
  // Tiers alone: the first one, so the tile never goes without the price the product page opens with.
  if (const Json* tier = TierAt(goods, 0)) {
    const Price p = PriceOf(goods, tier, {});
    return std::to_string(p.coins) + " " + LocalizationModel::GetCoinsVariant(p.coins) + "\n" +
           std::to_string(p.rub) + " " + rub;
  }
  return std::nullopt;
}

std::string SumLabel(int32_t rub, int32_t coins) {
  return "Сумма: \n" + std::to_string(rub) + " " + LocalizationModel::GetTextVariantById("руб.") + "\n" +
         std::to_string(coins) + " " + LocalizationModel::GetCoinsVariant(coins);
}

// The order of the checks matters. A service in the cart refuses everything, even another service,
// and a new service needs an empty cart, so a service stays alone there. The premium check is
// reached for a service only when the cart is empty.
std::optional<std::string> CartRefusal(bool cartHasService, bool cartEmpty, bool isService, bool premium) {
  if (cartHasService) return "В корзине есть цифровые товары";
  if (isService && !cartEmpty) return "В корзине уже есть товары";
  if (premium && isService) return "У вас уже есть премиум подписка";
  return std::nullopt;
}

std::vector<Good> OrderLines(const std::vector<std::string>& records,
                             const std::function<bool(const CartRecord&)>& keep) {
  std::vector<Good> goods;
  std::map<std::string, size_t> byRecord;
  for (const auto& text : records) {
    if (text.empty()) continue;
    const CartRecord r = ParseRecord(text);
    if (keep && !keep(r)) continue;
    // Units are joined by the full record text, so one product with two different tiers makes two
    // lines. The map holds indexes because pointers into goods would break when the vector grows.
    if (auto it = byRecord.find(text); it != byRecord.end()) {
      ++goods[it->second].amount;
      continue;
    }
    byRecord[text] = goods.size();
    goods.push_back(Good{r.productId, 1, r.priceId, r.OptionIds()});
  }
  return goods;
}

std::string GoodsJs(const std::vector<Good>& goods) {
  // Starts as an array, so an order without goods gives an empty list instead of null.
  Json list = Json::array();
  for (const auto& g : goods) {
    Json line = Json::object();
    line["id"] = g.id;
    line["amount"] = g.amount;
    line["price_id"] = g.price_id;
    line["options"] = g.options;
    list.push_back(std::move(line));
  }
  Json out = Json::object();
  out["goods"] = std::move(list);
  return Dump(out);
}

// Matches anywhere in the address, so parameters after the page name do not matter.
bool IsSuccessPage(const std::string& url) { return url.find("success.html") != std::string::npos; }
bool IsFailPage(const std::string& url) { return url.find("fail.html") != std::string::npos; }

}  // namespace lumora::shop
