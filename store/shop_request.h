#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base_request.h"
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

// One product in a list: picture, title, short description and price.
class ShopItem : public engine::Component {
 public:
  engine::Label* Title = nullptr;
  engine::Label* Descr = nullptr;
  engine::Label* Price = nullptr;
  ImageLoader* Pic = nullptr;

  void Init(const Json& itemProps, std::function<void(const Json&)> callback);
  void OnClick();
  const Json& Data() const { return data_; }

 private:
  Json data_;
  std::function<void(const Json&)> callback_;
};

// Builds a tile under a list; the scene's template.
using ShopItemTemplate = std::function<ShopItem&(engine::Node& list)>;

// Favourites are stored per product: "fav_<id>" = 1 while it is one.
namespace favourites {
bool IsFav(const std::string& productId);
void Set(const std::string& productId, bool fav);
}  // namespace favourites

// The store page: the catalogue's services, the cart marker, the two information links.
class ShopRequest : public BaseRequest {
 public:
  // The "goods" list of the last store reply: the product source of every store screen.
  static const Json& Goods();
  static bool HasGoods() { return goods_ != nullptr; }
  static void SetGoods(Json goods);
  static void ForgetGoods() { goods_.reset(); }

  engine::Node* List = nullptr;
  // Physical goods, below the services: without it they could be reached from nowhere.
  engine::Node* GoodsList = nullptr;
  engine::Node* GoodsBlock = nullptr;
  engine::Node* EmptyNote = nullptr;
  engine::Node* ErrorBlock = nullptr;  // the catalogue could not be loaded: a note and a retry
  engine::Node* CartMarker = nullptr;
  engine::Label* Balance = nullptr;
  engine::Label* RulesTitle = nullptr;
  engine::Label* CredentialsTitle = nullptr;
  engine::Node* RulesBlock = nullptr;
  engine::Node* CredentialsBlock = nullptr;
  ShopItemTemplate tileTemplate;
  // Opens a link outside the app (the scene's openUrl link).
  std::function<void(const std::string&)> openUrl;
  // Tile click: the scene opens the product page, the handler fills it.
  engine::Event<> onOpenProduct;
  std::function<void(const Json&)> fillProduct;

  void InitMainPage();
  void UpdateCartIcon();
  void CleanStore();
  void InitPayRules(const std::string& rulesTitle, const std::string& rulesLink);
  void InitCredentials(const std::string& payCredentialsTitle, const std::string& payCredentialsLink);
  void OpenRules();
  void OpenCredentials();
  // Runs `then` once a catalogue is at hand, loading it first when none came yet (the cart and
  // the favourites need it after a restart).
  void EnsureCatalogue(std::function<void()> then);
  size_t TileCount() const { return tiles_.size(); }
  void Reload() { Load(); }

 protected:
  void OnEnable() override;

 private:
  void Respond(const ServerRespond& respond);
  void Load();
  void OnTileClick(const Json& record);

  static inline std::shared_ptr<const Json> goods_;
  std::vector<ShopItem*> tiles_;
  std::string rulesLink_, credentialsLink_;
  std::vector<std::function<void()>> waiting_;
};

// The favourites: a tile for every stored favourite of the catalogue, any type.
class ShopFavPage : public engine::Component {
 public:
  engine::Node* List = nullptr;
  engine::Node* EmptyNote = nullptr;
  engine::Node* CartMarker = nullptr;
  engine::Label* Balance = nullptr;
  ShopItemTemplate tileTemplate;
  engine::Event<> onOpenProduct;
  std::function<void(const Json&)> fillProduct;

  void InitMainPage();
  void UpdateCartIcon();
  size_t TileCount() const { return tiles_.size(); }

 private:
  std::vector<ShopItem*> tiles_;
};

// The balance line of the store's pages.
std::string BalanceText();

}  // namespace lumora
