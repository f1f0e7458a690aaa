/*
 * Loads the store catalogue, keeps its goods in one static list and turns them into tiles for the
 * store and favourites pages. Load sends the get_store request; Respond stores the list, rebuilds
 * the tiles, sets the information links and last runs the callbacks parked by EnsureCatalogue. The
 * favourites page sends no request: it filters the same list by the flags kept in Storage, so it
 * stays empty until a catalogue is loaded. A tile holds a copy of its record and passes it on when
 * clicked, which is how the product page gets its data.
 */
#include "store/shop_request.h"

#include "core/app_data.h"
#include "core/premium_controller.h"
#include "core/storage.h"
#include "core/user_data.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "media/image_loader.h"
#include "services/localization_model.h"
#include "store/shop_logic.h"

namespace lumora {

namespace {
using engine::Node;
// Ignores a node that was not set, so pages can be built without some of their parts.
void Show(engine::Node* node, bool on) {
  if (node) node->SetActive(on);
}
}  // namespace

std::string BalanceText() {
  auto coins = UserData::UserBalance();
  // An unknown balance gives an empty line, not a balance of 0.
  if (!coins) return "";
  return "Баланс: " + std::to_string(*coins) + " " + LocalizationModel::GetCoinsVariant(*coins);
}

// ---- tile

void ShopItem::Init(const Json& itemProps, std::function<void(const Json&)> callback) {
  data_ = itemProps;
  callback_ = std::move(callback);
  if (Title) Title->SetText(TextFormAt(itemProps, "title").value_or(""));
  if (Descr) Descr->SetText(TextFormAt(itemProps, "short_descr").value_or(""));
  if (Price) {
    auto text = shop::TilePriceText(itemProps);
    Price->SetText(text.value_or(""));
    // The label is switched off when there is no price text, so an empty line takes no room in the
    // tile.
    Price->GetNode().SetActive(text.has_value());
  }
  const Json* images = Find(itemProps, "images");
  // Just the first picture is used here; the product page shows the whole list.
  if (Pic && images && images->is_array() && !images->empty())
    if (auto url = AsText((*images)[0])) Pic->LoadImage(*url, false, true, false);
}

void ShopItem::OnClick() {
  if (callback_) callback_(data_);
}

// ---- favourites

namespace favourites {
bool IsFav(const std::string& productId) { return ReadStoredBool("fav_" + productId); }
void Set(const std::string& productId, bool fav) {
  auto& prefs = Storage::Prefs();
  if (fav)
    prefs.SetInt("fav_" + productId, 1);
  else
    prefs.DeleteKey("fav_" + productId);
  prefs.Flush();
}
}  // namespace favourites

// ---- store page

const Json& ShopRequest::Goods() {
  // Lets callers loop over the goods before any reply came. The returned reference must not be
  // kept: SetGoods and ForgetGoods drop the list behind it.
  static const Json empty = Json::array();
  return goods_ ? *goods_ : empty;
}

void ShopRequest::SetGoods(Json goods) {
  // Something other than an array is stored as an empty list, after which HasGoods is true and
  // EnsureCatalogue no longer loads.
  goods_ = std::make_shared<const Json>(goods.is_array() ? std::move(goods) : Json::array());
}

void ShopRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
  AppData::OnCartChanged = Guard([this] { UpdateCartIcon(); });
  OnServerError = [this](OpCode op, const Json& error) {
    // The error block appears only while there are no tiles, so a failed reload leaves the earlier
    // catalogue in view. An error that a silent sign-in will repeat is not shown either.
    if (op == OpCode::get_store && !SilentSignInWillRepeat(error)) Show(ErrorBlock, tiles_.empty());
  };
}

void ShopRequest::InitMainPage() {
  UpdateCartIcon();
  if (Balance) Balance->SetText(BalanceText());
  // Tiles outlive a visit to another page, so coming back refreshes the marker and the balance but
  // loads nothing.
  if (tiles_.empty()) Load();
}

void ShopRequest::Load() {
  Show(ErrorBlock, false);
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_store);
  MakeRequest();
}

void ShopRequest::EnsureCatalogue(std::function<void()> then) {
  if (HasGoods()) {
    if (then) then();
    return;
  }
  // Queued before the load starts, so that even an immediate reply finds it.
  waiting_.push_back(std::move(then));
  // A load that failed earlier left its waiters behind: ask again unless one is on its way.
  if (!PreloaderShown()) Load();
}

void ShopRequest::UpdateCartIcon() { Show(CartMarker, AppData::GetItemCartAmount() > 0); }

void ShopRequest::CleanStore() {
  for (ShopItem* tile : tiles_) tile->GetNode().Destroy();
  tiles_.clear();
}

void ShopRequest::Respond(const ServerRespond& respond) {
  // Both the reply and this request must be get_store; anything else is left alone, as is a reply
  // without data.
  if (respond.opCode != OpCode::get_store || opCode != OpCode::get_store || !respond.data) return;
  const Json& reply = *respond.data;
  const Json* list = Find(reply, "goods");
  if (!list || !list->is_array()) {
    engine::Log("[LOG][SHOP] the store reply has no goods list");
    // The parked callbacks are dropped, not run, because they expect a catalogue. An earlier list
    // stays in place.
    waiting_.clear();
    Show(ErrorBlock, tiles_.empty());
    return;
  }
  SetGoods(*list);
  CleanStore();
  size_t services = 0;
  if (List && tileTemplate) {
    for (const auto& record : Goods()) {
      if (!record.is_object() || !TextFormAt(record, "id")) continue;
      const bool service = AsTextAt(record, "goods_type") == shop::kDigital;
      services += service ? 1 : 0;
      // Digital records go to the services list and the rest to GoodsList. Without a GoodsList the
      // latter get no tile.
      Node* target = service ? List : GoodsList;
      if (!target) continue;
      ShopItem& tile = tileTemplate(*target);
      tile.GetNode().SetName("Item_" + TextFormAt(record, "id").value_or(""));
      tile.Init(record, Guard([this](const Json& r) { OnTileClick(r); }));
      tiles_.push_back(&tile);
    }
  }
  Show(EmptyNote, services == 0);
  // Services are part of the tile count: 5 tiles with 3 services show the goods block, 3 tiles
  // with 3 services hide it.
  Show(GoodsBlock, tiles_.size() > services);
  if (Find(reply, "pay_rules_link"))
    InitPayRules(TextFormAt(reply, "pay_rules_title").value_or(""),
                 TextFormAt(reply, "pay_rules_link").value_or(""));
  if (Find(reply, "pay_credentials_title"))
    InitCredentials(TextFormAt(reply, "pay_credentials_title").value_or(""),
                    TextFormAt(reply, "pay_credentials_link").value_or(""));
  // Moved out before the loop, because a callback may call EnsureCatalogue again and must not
  // change the vector being walked.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& then : waiting)
    if (then) then();
}

void ShopRequest::InitPayRules(const std::string& rulesTitle, const std::string& rulesLink) {
  if (RulesTitle) RulesTitle->SetText(rulesTitle);
  rulesLink_ = rulesLink;
  // An empty link hides the block, so no button is shown that would open nothing.
  Show(RulesBlock, !rulesLink.empty());
}

void ShopRequest::InitCredentials(const std::string& payCredentialsTitle,
                                  const std::string& payCredentialsLink) {
  if (CredentialsTitle) CredentialsTitle->SetText(payCredentialsTitle);
  credentialsLink_ = payCredentialsLink;
  Show(CredentialsBlock, !payCredentialsLink.empty());
}

void ShopRequest::OpenRules() {
  if (openUrl && !rulesLink_.empty()) openUrl(rulesLink_);
}
void ShopRequest::OpenCredentials() {
  if (openUrl && !credentialsLink_.empty()) openUrl(credentialsLink_);
}

void ShopRequest::OnTileClick(const Json& record) {
  onOpenProduct();
  engine::Log("show product page");
  if (fillProduct) fillProduct(record);
}

// ---- favourites page

void ShopFavPage::InitMainPage() {
  if (Balance) Balance->SetText(BalanceText());
  // Rebuilt from scratch on each call, since favourites can change on the product page between two
  // visits.
  for (ShopItem* tile : tiles_) tile->GetNode().Destroy();
  tiles_.clear();
  if (List && tileTemplate) {
    for (const auto& record : ShopRequest::Goods()) {
      if (!record.is_object()) continue;
      auto id = TextFormAt(record, "id");
      if (!id || !favourites::IsFav(*id)) continue;
      ShopItem& tile = tileTemplate(*List);
      tile.GetNode().SetName("Item_" + *id);
      tile.Init(record, Guard([this](const Json& r) {
                  onOpenProduct();
                  if (fillProduct) fillProduct(r);
                }));
      tiles_.push_back(&tile);
    }
  }
  Show(EmptyNote, tiles_.empty());
  UpdateCartIcon();
}

void ShopFavPage::UpdateCartIcon() { Show(CartMarker, AppData::GetItemCartAmount() > 0); }

}  // namespace lumora
