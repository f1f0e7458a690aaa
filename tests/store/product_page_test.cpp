// The store page's lists, favourites, and the product page: its price on every change, the
// record it adds and the refusals of the one-service-or-goods rule.
#include <gtest/gtest.h>

#include "core/premium_controller.h"
#include "store/shop_logic.h"
#include "tests/store/store_fixture.h"

namespace lumora::test {
namespace {

// Supplies the smallest tile a list page can fill: a node with a Title and a Price label. The node
// is created as "Item", yet the favourites test below finds it as "Item_11", so the page using the
// template renames it by product id.
ShopItemTemplate BareTile() {
  return [](engine::Node& list) -> ShopItem& {
    auto& n = list.CreateChild("Item");
    auto& tile = n.AddComponent<ShopItem>();
    tile.Title = &n.CreateChild("Title").AddComponent<engine::Label>();
    tile.Price = &n.CreateChild("Price").AddComponent<engine::Label>();
    return tile;
  };
}

class ProductPageTest : public StoreFixture {
 protected:
  void SetUp() override {
    // Must run first: it makes the scene usable and sets the catalogue that Open searches.
    StoreFixture::SetUp();
    auto& node = scene->Root().CreateChild("Product");
    page = &node.AddComponent<ShopProductPage>();
    page->RubText = &node.CreateChild("Rub").AddComponent<engine::Label>();
    page->CoinsText = &node.CreateChild("Coins").AddComponent<engine::Label>();
    auto& tiers = node.CreateChild("Tiers");
    // The tier block, its slider and its label all hang on this one node, so switching
    // CoinsInterface off hides the whole tier choice.
    page->CoinsInterface = &tiers;
    page->priceBlock = &tiers.AddComponent<PriceProgressBlock>();
    page->priceBlock->slider = &tiers.AddComponent<engine::Slider>();
    page->priceBlock->rubText = &tiers.CreateChild("TierRub").AddComponent<engine::Label>();
    // The slider reaches the page through this listener, so a test that calls SetValue also
    // reprices the product.
    page->priceBlock->slider->onValueChanged.Listen([this](float) { page->ChangePrice(); });
    page->ParamsList = &node.CreateChild("Params");
    page->paramTemplate = [](engine::Node& list) -> ShopProductParamItem& {
      auto& n = list.CreateChild("Param");
      auto& row = n.AddComponent<ShopProductParamItem>();
      row.Value = &n.CreateChild("Value").AddComponent<engine::Label>();
      return row;
    };
    page->onOpenCart.Listen([this] { ++openedCart; });
    Frame();
  }
  // The lookup result is dereferenced at once, so the id has to be in the fixture's catalogue:
  // "2", "11" or "12".
  void Open(const std::string& id) { page->Init(*shop::FindGoods(ShopRequest::Goods(), id)); }
  std::string Rub() const { return page->RubText->GetText(); }

  ShopProductPage* page = nullptr;
  int openedCart = 0;
};

TEST_F(ProductPageTest, ThePriceFollowsEveryTierAndOptionChange) {
  // The shirt opens at its first tier, 500 rubles and 50 coins, with the first size, which adds
  // nothing.
  Open("11");
  EXPECT_EQ(Rub(), "500 руб.");
  EXPECT_EQ(page->CoinsText->GetText(), "50 монет");
  page->addedParams[0]->SelectValueData(1);  // XL adds 100
  EXPECT_EQ(Rub(), "600 руб.");
  // Mended: a tier change keeps the chosen option's addition.
  page->priceBlock->slider->SetValue(1);
  // The second tier costs 400 and XL still adds 100, which makes 500. The label inside the tier
  // block shows the tier alone, 400.
  EXPECT_EQ(Rub(), "500 руб.");
  EXPECT_EQ(page->priceBlock->rubText->GetText(), "400 руб.");
  // Coins come from the tier only; the option's addition goes to the rubles.
  EXPECT_EQ(page->CoinsText->GetText(), "150 монет");
  page->addedParams[0]->SelectValueData(0);
  EXPECT_EQ(Rub(), "400 руб.");
  EXPECT_TRUE(page->CoinsInterface->ActiveSelf());
  // Opening another product starts again at its first tier.
  Open("2");
  EXPECT_EQ(Rub(), "2490 руб.");
  // The service has one tier and no options, so the tier choice is hidden and the shirt's
  // parameter rows must be gone.
  EXPECT_FALSE(page->CoinsInterface->ActiveSelf());
  EXPECT_TRUE(page->addedParams.empty());
}

TEST_F(ProductPageTest, AddsTheRecordOfTheChoice) {
  Open("11");
  // Slider positions count from zero: 1 is the second tier, whose price id is 12.
  page->priceBlock->slider->SetValue(1);
  page->addedParams[0]->SelectValueData(1);
  page->TryAddToCart();
  // The fields are product id, price id, option value id and goods type. The 12 here is the tier's
  // price id, not the mug's product id.
  EXPECT_EQ(Stored(), "11;12;42;goods");
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Готово");
  EXPECT_EQ(shell.popups[0].infoText, "Отлично!\nТовар добавлен в корзину");
  shell.Press(0);
  EXPECT_EQ(openedCart, 1);
}

TEST_F(ProductPageTest, OneServiceOrAnyGoodsNeverBoth) {
  struct Case {
    const char* stored;
    const char* product;
    const char* refusal;  // "" when added
  };
  // The second row refuses a service even when the same one is already in the cart. The fourth
  // lets goods join other goods, and the last puts a service into an empty cart.
  for (const Case& c : {Case{"2;2;;digital", "12", "В корзине есть цифровые товары"},
                        Case{"2;2;;digital", "2", "В корзине есть цифровые товары"},
                        Case{"12;21;;goods", "2", "В корзине уже есть товары"},
                        Case{"12;21;;goods", "11", ""}, Case{"", "2", ""}}) {
    Store(c.stored);
    // The popups pile up across the cases, so they are cleared to make the count below belong to
    // this one.
    shell.popups.clear();
    Open(c.product);
    page->TryAddToCart();
    ASSERT_EQ(shell.popups.size(), 1u) << c.stored << " + " << c.product;
    if (*c.refusal) {
      EXPECT_EQ(shell.popups[0].title, "Ошибка");
      EXPECT_EQ(shell.popups[0].infoText, c.refusal);
      // A refusal must leave the stored text exactly as it was.
      EXPECT_EQ(Stored(), c.stored);
    } else {
      EXPECT_EQ(shell.popups[0].title, "Готово") << c.stored << " + " << c.product;
    }
  }
}

TEST_F(ProductPageTest, FavouritesLeaveNoKeyBehind) {
  Open("12");
  page->AddRemoveFav(true);
  EXPECT_EQ(Storage::Prefs().GetInt("fav_12"), 1);
  page->AddRemoveFav(false);
  // Removing a favourite deletes the key instead of writing 0, so HasKey alone tells whether a
  // product is marked.
  EXPECT_FALSE(Storage::Prefs().HasKey("fav_12"));
}

TEST_F(ProductPageTest, TheStoreListsServicesAndGoodsApartAndFavouritesOfAnyType) {
  auto& node = scene->Root().CreateChild("Store");
  auto& store = node.AddComponent<ShopRequest>();
  store.List = &node.CreateChild("List");
  store.GoodsList = &node.CreateChild("Goods");
  store.EmptyNote = &node.CreateChild("Empty");
  store.tileTemplate = BareTile();
  Frame();
  // The first opening sends a request even though the fixture has already set a catalogue.
  store.InitMainPage();
  Ok(Only(),
     std::string(R"({"goods":)") +
         R"([{"id":"11","goods_type":"goods","prices":[{"id":1,"rub":5,"coins":1}]},"junk",{"title":"no id"}])" +
         "}");
  // Of the three entries only the one with an id gets a tile, and it goes to GoodsList by its
  // type. The note is on although that goods tile exists, because List, the services, is empty.
  EXPECT_EQ(store.List->Children().size(), 0u);
  EXPECT_EQ(store.GoodsList->Children().size(), 1u);
  EXPECT_TRUE(store.EmptyNote->ActiveSelf());
  EXPECT_EQ(ShopRequest::Goods().size(), 3u);
  // The tiles are kept: opening the page again asks for nothing.
  store.InitMainPage();
  EXPECT_TRUE(Pending().empty());

  auto& favNode = scene->Root().CreateChild("Fav");
  auto& fav = favNode.AddComponent<ShopFavPage>();
  fav.List = &favNode.CreateChild("List");
  fav.tileTemplate = BareTile();
  favourites::Set("11", true);
  fav.InitMainPage();
  // Product 11 is of type "goods" and still appears in the single favourites list, which does not
  // split by type.
  ASSERT_EQ(fav.TileCount(), 1u);
  EXPECT_EQ(fav.List->Children()[0]->Name(), "Item_11");
}

TEST_F(ProductPageTest, ALoadThatFailedIsAskedAgain) {
  auto& node = scene->Root().CreateChild("Store");
  auto& store = node.AddComponent<ShopRequest>();
  Frame();
  int ran = 0;
  ShopRequest::ForgetGoods();  // no catalogue yet in this process
  store.EnsureCatalogue([&] { ++ran; });
  Error(Only(), 4);
  // The earlier load ended in an error, so this call has to send a new request; the next Only()
  // relies on finding it. Both callbacks have run by the end, so the one that met the error is not
  // lost.
  store.EnsureCatalogue([&] { ++ran; });
  Ok(Only(), R"({"goods":[]})");
  EXPECT_EQ(ran, 2);
}

}  // namespace
}  // namespace lumora::test
