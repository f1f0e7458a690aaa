// What the store computes from goods and cart records: prices with tiers and options, the tile
// and sum labels, the service-or-goods rule, order lines and their goods_js.
#include "store/shop_logic.h"

#include <gtest/gtest.h>

namespace lumora::test {
namespace {

using shop::Price;

// A physical product with two tiers and two options, one value of each adding to the price.
const Json kShirt = Json::parse(R"({
  "id": "11", "title": "Футболка", "goods_type": "goods",
  "prices": [{"id": 1, "rub": 500, "coins": 50}, {"id": "2", "rub": "400", "coins": "150"}],
  "options": [
    {"id": "30", "title": "Размер", "values": [{"id": "41", "value": "S"}, {"id": "42", "value": "XL", "add_to_price": 100}]},
    {"id": "31", "title": "Цвет", "values": [{"id": "51", "value": "Белый"}, {"id": "52", "value": "Чёрный", "add_to_price": "30"}]}
  ]})");

// One cart record and the price expected for it; nullopt means that the record has no price.
struct PriceCase {
  const char* record;
  std::optional<Price> price;
};

class RecordPriceTest : public ::testing::TestWithParam<PriceCase> {};

// The rubles are the tier's price plus the addition of each chosen value, while the coins are the
// tier's alone. For "11;1;42,52;" that is 500 + 100 + 30 = 630 rubles and 50 coins.
TEST_P(RecordPriceTest, TierPlusEveryChosenValue) {
  EXPECT_EQ(shop::RecordPrice(kShirt, shop::ParseRecord(GetParam().record)), GetParam().price)
      << GetParam().record;
}

// An unknown option value, 99, adds nothing and keeps the tier's price. An unknown tier, 7, or a
// record without a tier gives no price at all, even when its option is known.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordPriceTest,
    ::testing::Values(PriceCase{"11;1;;", Price{500, 50}}, PriceCase{"11;1;42;", Price{600, 50}},
                      // Numbers given as text are read alike.
                      PriceCase{"11;2;42;", Price{500, 150}},
                      // Each option's value adds, whichever option holds it.
                      PriceCase{"11;1;42,52;", Price{630, 50}}, PriceCase{"11;1;41,51;", Price{500, 50}},
                      PriceCase{"11;1;99;", Price{500, 50}}, PriceCase{"11;7;42;", std::nullopt},
                      PriceCase{"11", std::nullopt}));

TEST(TilePriceTest, LabelsShowCoinsThenRubles) {
  // The first tier and the first value of each option: what the product page opens with.
  const Json withAddition = Json::parse(
      R"({"prices":[{"id":1,"rub":500,"coins":50}],"options":[{"id":"1","values":[{"id":"7","add_to_price":100}]}]})");
  // 500 for the tier and 100 for the option's first value make 600. The coins stay at 50 and stand
  // on the first line.
  EXPECT_EQ(shop::TilePriceText(withAddition), "50 монет\n600 руб.");
  // A product without tiers may carry one plain price, and that number then serves as both the
  // coins and the rubles.
  EXPECT_EQ(shop::TilePriceText(Json::parse(R"({"price":1})")), "1 монета\n1 руб.");
  // The noun follows the number: 1 монета, 2 монеты, 50 монет.
  EXPECT_EQ(shop::TilePriceText(Json::parse(R"({"prices":[{"id":1,"rub":299,"coins":2}]})")),
            "2 монеты\n299 руб.");
  EXPECT_EQ(shop::TilePriceText(Json::parse(R"({"title":"x"})")), std::nullopt);
  // Fields of the wrong type count as absent, so the result is no label instead of an exception.
  EXPECT_EQ(shop::TilePriceText(Json::parse(R"({"options":"bad","prices":7})")), std::nullopt);
}

// The order is the reverse of the tile's label, and a sum of zero rubles is still written out.
TEST(SumLabelTest, RublesFirstThenCoins) {
  EXPECT_EQ(shop::SumLabel(600, 50), "Сумма: \n600 руб.\n50 монет");
  EXPECT_EQ(shop::SumLabel(0, 1), "Сумма: \n0 руб.\n1 монета");
}

// The four flags are passed to CartRefusal in this order; a refusal of nullopt means that the
// product may be added.
struct RefusalCase {
  bool cartHasService, cartEmpty, isService, premium;
  std::optional<std::string> refusal;
};

class CartRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CartRefusalTest, OneServiceOrAnyGoodsNeverBoth) {
  const auto& c = GetParam();
  EXPECT_EQ(shop::CartRefusal(c.cartHasService, c.cartEmpty, c.isService, c.premium), c.refusal);
}

// The fourth row sets both a service in the cart and an active premium and expects the cart's
// message, so the cart is checked before the subscription. The last row shows that premium does
// not stop goods from being added.
INSTANTIATE_TEST_SUITE_P(
    Rules, CartRefusalTest,
    ::testing::Values(RefusalCase{false, true, true, false, std::nullopt},
                      RefusalCase{false, false, false, false, std::nullopt},
                      RefusalCase{true, false, false, false, "В корзине есть цифровые товары"},
                      RefusalCase{true, false, true, true, "В корзине есть цифровые товары"},
                      RefusalCase{false, false, true, false, "В корзине уже есть товары"},
                      RefusalCase{false, true, true, true, "У вас уже есть премиум подписка"},
                      RefusalCase{false, true, false, true, std::nullopt}));

TEST(OrderLinesTest, EqualRecordsAreOneGoodWithTheirCount) {
  // The two equal records merge into one line with amount 2, and the empty record is skipped.
  // "12;4;41,;" stays apart because its price id differs, and its trailing comma must not produce
  // an empty option.
  auto goods = shop::OrderLines({"12;3;41;", "15;3;;", "12;3;41;", "", "12;4;41,;"});
  ASSERT_EQ(goods.size(), 3u);
  EXPECT_EQ(goods[0].id, "12");
  EXPECT_EQ(goods[0].amount, 2);
  EXPECT_EQ(goods[1].options, std::vector<std::string>{});
  EXPECT_EQ(goods[2].options, std::vector<std::string>{"41"});
  // The whole text is compared, so key order counts too: lines follow the first appearance of each
  // record, ids are strings and the amount is a number.
  EXPECT_EQ(shop::GoodsJs(goods), R"({"goods":[{"id":"12","amount":2,"price_id":"3","options":["41"]},)"
                                  R"({"id":"15","amount":1,"price_id":"3","options":[]},)"
                                  R"({"id":"12","amount":1,"price_id":"4","options":["41"]}]})");
}

TEST(OrderLinesTest, TheFilterDropsRecordsTheCartDoesNotShow) {
  // The predicate returns true for the records to keep, so 99 is dropped before the lines are
  // counted.
  auto goods =
      shop::OrderLines({"12;3;41;", "99;1;;"}, [](const shop::CartRecord& r) { return r.productId != "99"; });
  EXPECT_EQ(shop::GoodsJs(goods), R"({"goods":[{"id":"12","amount":1,"price_id":"3","options":["41"]}]})");
  // With no lines the "goods" array is still present, only empty.
  EXPECT_EQ(shop::GoodsJs({}), R"({"goods":[]})");
}

TEST(CartRecordTest, DamagedTextGivesEmptyFields) {
  // None of these texts has a third field with content, so each must give no option ids, whatever
  // the number of separators.
  for (const char* text : {"", ";", "12", "12;;;;;", ";;;digital"}) {
    const auto r = shop::ParseRecord(text);
    EXPECT_LE(r.OptionIds().size(), 0u) << text;
  }
  // The count covers the fields found in the text, which lets a caller tell a short record from
  // one with empty fields.
  EXPECT_EQ(shop::ParseRecord("12;3").fields, 2u);
  // Fields go by position: the type is the fourth even when the three before it are empty.
  EXPECT_EQ(shop::ParseRecord(";;;digital").goodsType, "digital");
}

TEST(PaymentPageTest, OutcomeFromTheAddress) {
  // The query after the page name does not matter to the match.
  EXPECT_TRUE(shop::IsSuccessPage("http://h/pay/1/success.html?key=x"));
  EXPECT_TRUE(shop::IsFailPage("http://h/pay/1/fail.html"));
  // The payment page itself is neither outcome, so both checks must be false while the payment
  // goes on.
  EXPECT_FALSE(shop::IsSuccessPage("http://h/pay/1?key=x"));
  EXPECT_FALSE(shop::IsFailPage("http://h/pay/1?key=x"));
}

}  // namespace
}  // namespace lumora::test
