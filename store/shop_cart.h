#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/protocol/json.h"
#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class Button;
class Label;
class Node;
}  // namespace engine

namespace lumora {

class ImageLoader;
class PriceProgressBlock;

// One option label pair of a cart line ("Размер:", "M").
class ShopCartItemProp : public engine::Component {
 public:
  engine::Label* propName = nullptr;
  engine::Label* propValue = nullptr;
};

// One cart line: equal records are its units.
class ShopCartItem : public engine::Component {
 public:
  engine::Label* Title = nullptr;
  engine::Label* AmountText = nullptr;
  engine::Label* PriceText = nullptr;
  engine::Node* AmountControls = nullptr;
  engine::Node* PropsList = nullptr;
  ImageLoader* Pic = nullptr;
  PriceProgressBlock* priceBlock = nullptr;
  // Builds one option label pair under PropsList.
  std::function<ShopCartItemProp&(engine::Node& list)> propTemplate;

  std::string cartItemData;
  Json data;
  std::vector<Json> prices;
  int currentValue = 0;
  bool firstLoad = true;
  int32_t amount = 1;
  std::function<void(const Json&)> onClick;
  std::function<void(const std::string&)> onRemove;
  std::vector<ShopCartItemProp*> props;

  void Init(const Json& itemProps, const std::string& cartData, std::function<void(const Json&)> callback,
            std::function<void(const std::string&)> removeCallback);
  void AddOne();  // a further equal record while the page is built
  void Plus();
  void Minus();
  void RemoveItem();
  void ChangePrice();
  void Click();
  bool IsDigital() const;

 private:
  void ShowAmount();
};

// The button under the lines: the sum and the way on to the order.
class ShopCartBuyBtn : public engine::Component {
 public:
  engine::Label* summText = nullptr;
  engine::Label* ButtonText = nullptr;
  std::function<void()> onBtnClicked;
  void Click() {
    if (onBtnClicked) onBtnClicked();
  }
};

// The cart page.
class ShopCartPage : public engine::Component {
 public:
  static inline std::map<std::string, ShopCartItem*> cartItemByData;
  static inline std::function<void()> Refresh;

  engine::Node* List = nullptr;
  engine::Node* EmptyView = nullptr;
  engine::Node* CartMarker = nullptr;
  engine::Label* MissingNote = nullptr;  // records whose product left the catalogue
  std::function<ShopCartItem&(engine::Node& list)> itemTemplate;
  std::function<ShopCartBuyBtn&(engine::Node& list)> buyTemplate;
  engine::Event<> onOpenProduct, onOpenOrder;
  std::function<void(const Json&)> fillProduct;

  std::vector<ShopCartItem*> allProducts;
  int32_t totalRub = 0;
  int32_t totalCoins = 0;
  ShopCartBuyBtn* buyBtn = nullptr;

  void Init();
  void Recalculate();
  void OnItemRemoved(const std::string& record);
  void OnItemClick(const Json& record);
  void Order();
  void UpdateCartIcon();
  // The records the cart shows (their product is in the catalogue), in stored order.
  static bool Shown(const std::string& productId);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void AddPrice(const Json& goods, const std::string& record);
  void WriteSum();
};

}  // namespace lumora
