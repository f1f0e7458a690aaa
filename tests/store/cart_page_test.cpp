// The cart page: equal records as one line, amounts, the tier change that splits a line, totals
// and the sum label, records whose product left the catalogue, damaged stored text.
#include <gtest/gtest.h>

#include "store/shop_cart_order.h"
#include "tests/store/store_fixture.h"

namespace lumora::test {
namespace {

using CartPageTest = StoreFixture;

TEST_F(CartPageTest, EqualRecordsAreOneLineWithTheirAmount) {
  Store("11;11;42;|12;21;;|11;11;42;");
  cart->Recalculate();
  ASSERT_EQ(cart->allProducts.size(), 2u);
  EXPECT_EQ(Line(0).cartItemData, "11;11;42;");
  EXPECT_EQ(Line(0).amount, 2);
  EXPECT_EQ(Line(0).AmountText->GetText(), "2");
  EXPECT_EQ(Line(0).PriceText->GetText(), "600 руб. · 50 монет");
  // The line shows the price of one unit and the totals multiply it: 2 × 600 + 300 = 1500 roubles,
  // 2 × 50 + 30 = 130 coins.
  EXPECT_EQ(cart->totalRub, 1500);
  EXPECT_EQ(cart->totalCoins, 130);
  EXPECT_EQ(Sum(), "Сумма: \n1500 руб.\n130 монет");
  EXPECT_EQ(cart->buyBtn->ButtonText->GetText(), "Перейти к оплате и доставке");
  EXPECT_FALSE(cart->EmptyView->ActiveSelf());
}

// Each press changes the stored text at once, one record per unit. A frame is run before the lines
// are looked at again.
TEST_F(CartPageTest, PlusMinusAndRemoveChangeTheStoredUnits) {
  Store("12;21;;");
  cart->Recalculate();
  Line(0).Minus();  // a line of one keeps its unit
  EXPECT_EQ(Stored(), "12;21;;");
  Line(0).Plus();
  Line(0).Plus();
  EXPECT_EQ(Stored(), "12;21;;|12;21;;|12;21;;");
  Frame();
  ASSERT_EQ(cart->allProducts.size(), 1u);
  EXPECT_EQ(Line(0).amount, 3);
  Line(0).Minus();
  EXPECT_EQ(Stored(), "12;21;;|12;21;;");
  Frame();
  Store("12;21;;|12;21;;|12;21;;|11;11;;");
  cart->Init();
  Line(1).RemoveItem();
  EXPECT_EQ(Stored(), "11;11;;");
  Frame();
  ASSERT_EQ(cart->allProducts.size(), 1u);
  EXPECT_EQ(Line(0).cartItemData, "11;11;;");
}

TEST_F(CartPageTest, ATierChangeMovesOneUnitIntoANewLine) {
  Store("11;11;42;goods|11;11;42;goods");
  cart->Recalculate();
  ASSERT_EQ(cart->allProducts.size(), 1u);
  // Setting the line up chose its tier without touching the storage.
  EXPECT_EQ(Stored(), "11;11;42;goods|11;11;42;goods");
  EXPECT_EQ(Line(0).currentValue, 0);
  // One unit leaves the line and is appended as a record of its own with price 12 and an empty
  // last field; the other keeps price 11.
  Line(0).priceBlock->slider->SetValue(1);
  EXPECT_EQ(Stored(), "11;11;42;goods|11;12;42;");
  Frame();
  ASSERT_EQ(cart->allProducts.size(), 2u);
  EXPECT_EQ(Line(0).cartItemData, "11;11;42;goods");
  EXPECT_EQ(Line(1).cartItemData, "11;12;42;");
  EXPECT_EQ(Line(1).currentValue, 1);
  cart->Recalculate();
  // The unit left at the first tier costs 600 roubles and 50 coins, so the moved one adds 500 and
  // 150.
  EXPECT_EQ(Sum(), "Сумма: \n1100 руб.\n200 монет");
}

TEST_F(CartPageTest, AServiceLineHasNoAmountOrTiers) {
  Store("2;2;;digital");
  cart->Recalculate();
  ASSERT_EQ(cart->allProducts.size(), 1u);
  EXPECT_FALSE(Line(0).priceBlock->GetNode().ActiveSelf());
  EXPECT_EQ(cart->buyBtn->ButtonText->GetText(), "Перейти к оплате");
  // A static of the order page, filled while the cart is recalculated; the order page later puts
  // it in the title of its paid popup.
  EXPECT_EQ(ShopCartOrder::AddedToCartDigitalTitle, "Премиум на год");
}

// A record whose product is gone makes no line and adds nothing to the totals. It stays in the
// stored text, and the note becomes visible.
TEST_F(CartPageTest, RecordsOfProductsNoLongerSoldStayStoredAndAreNamed) {
  Store("99;1;;|12;21;;");
  cart->Recalculate();
  ASSERT_EQ(cart->allProducts.size(), 1u);
  EXPECT_EQ(Sum(), "Сумма: \n300 руб.\n30 монет");
  EXPECT_TRUE(cart->MissingNote->GetNode().ActiveSelf());
  EXPECT_NE(cart->MissingNote->GetText().find("1"), std::string::npos);
  EXPECT_EQ(Stored(), "99;1;;|12;21;;");
}

TEST_F(CartPageTest, DamagedStoredTextNeverBreaksThePage) {
  // Bare separators, records with too few or too many fields, and bytes that are not valid UTF-8.
  for (const char* text : {"|||", ";;;|;", "11|11;", "11;;;;;;|12;21", "12;21;;|", "\xff\xfe;1;;"}) {
    Store(text);
    cart->Recalculate();
    Frame();
    EXPECT_GE(cart->totalRub, 0) << text;
  }
  Store("");
  cart->Recalculate();
  EXPECT_TRUE(cart->allProducts.empty());
  EXPECT_TRUE(cart->EmptyView->ActiveSelf());
  // An empty cart has no pay button at all, so code using buyBtn has to allow for null.
  EXPECT_EQ(cart->buyBtn, nullptr);
}

}  // namespace
}  // namespace lumora::test
