#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/json.h"

// What the store's screens compute from goods records and cart records, apart from any widget.
namespace lumora::shop {

inline constexpr const char* kDigital = "digital";

// A whole number of a goods record (JSON number or decimal text) clamped to 32 bits; 0 otherwise.
int32_t Int32Of(const Json* v);

// The goods record with this "id" in a "goods" list; null when none (or the list is not one).
const Json* FindGoods(const Json& goods, const std::string& id);
bool IsService(const Json& goods);

// The fields of a cart record; missing fields are empty, so a damaged record never throws.
struct CartRecord {
  std::string productId, priceId, options, goodsType;
  size_t fields = 0;  // how many ";"-separated fields the text had
  std::vector<std::string> OptionIds() const;
};
CartRecord ParseRecord(const std::string& record);

// The tier of a product by its id (text form), or by position.
const Json* TierById(const Json& goods, const std::string& priceId);
const Json* TierAt(const Json& goods, size_t index);
std::vector<const Json*> Tiers(const Json& goods);

// The rubles the chosen option values add: each id's "add_to_price" in whichever option holds it.
int32_t OptionsAddition(const Json& goods, const std::vector<std::string>& valueIds);

struct Price {
  int32_t rub = 0, coins = 0;
  bool operator==(const Price&) const = default;
};
// A tier with the chosen option values: the product page, the tile, a cart line and the totals
// all price a choice the same way.
Price PriceOf(const Json& goods, const Json* tier, const std::vector<std::string>& valueIds);
// One cart record's price; nullopt when the record names no tier of the product.
std::optional<Price> RecordPrice(const Json& goods, const CartRecord& record);

// The tile's price label ("50 монет\n600 руб."); nullopt when the record has neither options nor price.
std::optional<std::string> TilePriceText(const Json& goods);
// "Сумма: \n600 руб.\n50 монет".
std::string SumLabel(int32_t rub, int32_t coins);

// Why a product cannot go into the cart, as the popup's message; nullopt when it can.
std::optional<std::string> CartRefusal(bool cartHasService, bool cartEmpty, bool isService, bool premium);

// One order line: equal records are one line with their count.
struct Good {
  std::string id;
  int64_t amount = 0;
  std::string price_id;
  std::vector<std::string> options;
};
// The order lines of the stored records, in stored order; `keep` (when set) drops the records the
// cart page does not show.
std::vector<Good> OrderLines(const std::vector<std::string>& records,
                             const std::function<bool(const CartRecord&)>& keep = {});
// {"goods":[{"id":"12","amount":2,"price_id":"3","options":["41"]}]}, no spaces.
std::string GoodsJs(const std::vector<Good>& goods);

// The payment page's outcome from a loaded page's address.
bool IsSuccessPage(const std::string& url);
bool IsFailPage(const std::string& url);

}  // namespace lumora::shop
