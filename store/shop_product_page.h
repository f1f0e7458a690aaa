#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/protocol/json.h"
#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class Label;
class Node;
class Slider;
class Toggle;
}  // namespace engine

namespace lumora {

class ImageRollerController;

// The price tier slider with the tier's rubles and coins (the product page and the cart lines).
class PriceProgressBlock : public engine::Component {
 public:
  engine::Slider* slider = nullptr;
  engine::Label* rubText = nullptr;
  engine::Label* coinsText = nullptr;

  void SetCountOfValues(int n);
  void setValue(int i);
  int getValue() const;
  void SetProgress(int32_t rub, int32_t coins);
};

// One option of a product (size, colour): its title and the chosen value; a tap offers the values.
class ShopProductParamItem : public engine::Component {
 public:
  engine::Label* Title = nullptr;
  engine::Label* Value = nullptr;

  std::string id;
  Json values = Json::array();
  std::string selectetPropId;
  std::function<void(int)> onClick;

  void Init(const Json& data, std::function<void(int)> callback);
  void SelectValueData(int index);
  // Offers the values in the sub-menu.
  void OpenMenu();
  const std::string& SelectedId() const { return selectetPropId; }
};
using ParamItemTemplate = std::function<ShopProductParamItem&(engine::Node& list)>;

// The product page: pictures, tiers, options, favourite, add to cart.
class ShopProductPage : public engine::Component {
 public:
  engine::Label* Title = nullptr;
  engine::Label* Descr = nullptr;
  engine::Label* RubText = nullptr;
  engine::Label* CoinsText = nullptr;
  engine::Label* Balance = nullptr;
  engine::Node* CoinsInterface = nullptr;  // the tier block and the coin price, physical goods only
  engine::Node* CoinsMarker = nullptr;
  engine::Node* ParamsList = nullptr;
  engine::Toggle* FavToggle = nullptr;
  PriceProgressBlock* priceBlock = nullptr;
  ImageRollerController* carousel = nullptr;
  ParamItemTemplate paramTemplate;

  std::string id, _goods_type;
  std::vector<Json> _prices;
  Json _options = Json::array();
  int _priceIndex = 0;
  int _optionIndex = 0;
  std::string priceId;
  bool firstLoad = true;
  std::string valuesProps;
  std::vector<ShopProductParamItem*> addedParams;

  engine::Event<> onOpenCart, onOpenStore;

  void Init(const Json& itemProps);
  void ShowCoinsInterface(bool show);
  void ChangePrice();
  void SetParam(int index);
  void AddRemoveFav(bool isFav);
  void TryAddToCart();
  void OnOpenCart() { onOpenCart(); }
  void OnOpenMainList() { onOpenStore(); }
  // The chosen value ids of the option rows, in order (an unchosen row gives "").
  std::vector<std::string> ChosenValues() const;

 private:
  // Shows the chosen tier plus every row's addition.
  void ShowPrice();
  Json record_;
};

}  // namespace lumora
