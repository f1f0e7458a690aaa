/*
 * Fills the product page from one JSON record and keeps its price in step with the tier slider and
 * the option rows. Init copies the record, lists its tiers and builds the rows. After that the
 * slider leads to ChangePrice and a row's choice leads to SetParam, and both end in ShowPrice,
 * which prices the stored record with the current tier and the chosen value ids. TryAddToCart
 * works from the same state, so the page must have been filled by Init before a product can be
 * added.
 */
#include "store/shop_product_page.h"

#include <cmath>

#include "core/app_data.h"
#include "core/premium_controller.h"
#include "core/server.h"
#include "core/shell.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "media/image_roller.h"
#include "services/localization_model.h"
#include "store/shop_logic.h"
#include "store/shop_request.h"
#include "ui/menus.h"

namespace lumora {

namespace {
// Without a shell the popup is dropped silently, so callers need no check of their own.
void Popup(InfoPopupData data) {
  if (auto* shell = Shell::Instance()) shell->ShowInfoPopup(std::move(data));
}
void ErrorPopup(const std::string& message) {
  Popup(InfoPopupData("Ошибка", message, 0, "OK", "", "", {}, {}, false, true));
}
}  // namespace

// ---- tier slider

void PriceProgressBlock::SetCountOfValues(int n) {
  if (!slider) return;
  slider->SetWholeNumbers(true);
  slider->SetMinValue(0);
  // Slider values are tier indexes: four tiers give the range 0 to 3. With no tier the max keeps
  // the upper end at 0 instead of -1.
  slider->SetMaxValue(static_cast<float>(std::max(0, n - 1)));
}

// Moves the handle without raising onValueChanged, so setting a value from code does not come back
// as a user's change.
void PriceProgressBlock::setValue(int i) {
  if (slider) slider->SetValueWithoutNotify(static_cast<float>(i));
}

// The cast drops any fraction, which whole-number mode keeps from arising. Without a slider the
// answer is 0, the first tier.
int PriceProgressBlock::getValue() const { return slider ? static_cast<int>(slider->Value()) : 0; }

void PriceProgressBlock::SetProgress(int32_t rub, int32_t coins) {
  if (rubText) rubText->SetText(std::to_string(rub) + " " + LocalizationModel::GetTextVariantById("руб."));
  if (coinsText) coinsText->SetText(std::to_string(coins) + " " + LocalizationModel::GetCoinsVariant(coins));
}

// ---- option row

void ShopProductParamItem::Init(const Json& data, std::function<void(int)> callback) {
  // Stored before the selection at the end, because SelectValueData already calls it for the first
  // value.
  onClick = std::move(callback);
  id = TextFormAt(data, "id").value_or("");
  if (Title) Title->SetText(TextFormAt(data, "title").value_or("") + ":");
  const Json* v = Find(data, "values");
  // Anything but an array becomes an empty one, so the size checks and loops over values need no
  // type test.
  values = v && v->is_array() ? *v : Json::array();
  SelectValueData(0);
}

// An index out of range or a value that is not an object clears the choice and returns without
// calling onClick, so the listener hears of valid choices only.
void ShopProductParamItem::SelectValueData(int index) {
  if (index < 0 || static_cast<size_t>(index) >= values.size() ||
      !values[static_cast<size_t>(index)].is_object()) {
    selectetPropId.clear();
    if (Value) Value->SetText("");
    return;
  }
  const Json& value = values[static_cast<size_t>(index)];
  if (Value) Value->SetText(TextFormAt(value, "value").value_or(""));
  selectetPropId = TextFormAt(value, "id").value_or("");
  // The id has to be set by now: the page's callback ends in ShowPrice, which reads it back
  // through SelectedId.
  if (onClick) onClick(index);
}

void ShopProductParamItem::OpenMenu() {
  std::vector<SubMenuButtonProps> props;
  for (size_t i = 0; i < values.size(); ++i) {
    // Skipped values make menu positions differ from indexes in values: with an object, a null and
    // an object, the second entry is index 2. The handler therefore searches by id.
    if (!values[i].is_object()) continue;
    props.push_back({TextFormAt(values[i], "id").value_or(""), TextFormAt(values[i], "value").value_or(""),
                     Guard([this](const std::string& chosen) {
                       // If two values share an id, the first one wins.
                       for (size_t k = 0; k < values.size(); ++k)
                         if (values[k].is_object() && TextFormAt(values[k], "id") == chosen) {
                           SelectValueData(static_cast<int>(k));
                           return;
                         }
                     })});
  }
  SubMenuController::ShowMenu(std::move(props));
}

// ---- product page

void ShopProductPage::Init(const Json& itemProps) {
  record_ = itemProps;
  if (carousel) carousel->Reset();
  for (auto* row : addedParams) row->GetNode().Destroy();
  // Cleared together with the nodes, since ChangePrice below walks this list through ChosenValues
  // and would otherwise touch destroyed rows.
  addedParams.clear();
  _priceIndex = _optionIndex = 0;

  if (Balance) Balance->SetText(BalanceText());
  // The slider returns to 0, which equals the _priceIndex just reset, so without this flag
  // ChangePrice would take the new product for an unchanged tier and return early.
  firstLoad = true;
  id = TextFormAt(itemProps, "id").value_or("");
  _goods_type = AsTextAt(itemProps, "goods_type").value_or("");
  ShowCoinsInterface(_goods_type != shop::kDigital);
  _prices.clear();
  for (const Json* tier : shop::Tiers(itemProps)) _prices.push_back(*tier);
  _options = Json::array();
  if (const Json* options = Find(itemProps, "options"); options && options->is_array() && !options->empty())
    if (const Json* first = (*options)[0].is_object() ? Find((*options)[0], "values") : nullptr;
        first && first->is_array())
      _options = *first;
  if (priceBlock) {
    priceBlock->SetCountOfValues(static_cast<int>(_prices.size()));
    priceBlock->setValue(0);
  }
  // Needs _prices and the slider range in place, as it picks priceId from them. No rows exist yet,
  // so this shows the bare tier price.
  ChangePrice();
  if (Title) Title->SetText(TextFormAt(itemProps, "title").value_or(""));
  if (Descr) Descr->SetText(TextFormAt(itemProps, "full_descr").value_or(""));
  if (carousel) {
    std::vector<std::string> images;
    if (const Json* list = Find(itemProps, "images"); list && list->is_array())
      for (const auto& url : *list)
        if (auto text = AsText(url)) images.push_back(*text);
    carousel->InitImages(images, {}, 0, true, false);
  }
  // Showing the stored state must not raise the toggle's event, which would write the same
  // favourite back through AddRemoveFav.
  if (FavToggle) FavToggle->SetIsOnWithoutNotify(!id.empty() && favourites::IsFav(id));
  if (const Json* options = Find(itemProps, "options");
      options && options->is_array() && ParamsList && paramTemplate)
    for (const auto& option : *options) {
      if (!option.is_object()) continue;
      ShopProductParamItem& row = paramTemplate(*ParamsList);
      row.GetNode().SetName("Param" + std::to_string(addedParams.size()));
      // Listed before its Init, because Init selects the first value and so triggers ShowPrice,
      // which counts only the rows in this list.
      addedParams.push_back(&row);
      row.Init(option, Guard([this](int index) { SetParam(index); }));
    }
  // A row without a usable first value makes no callback, so the price is shown once more when all
  // rows are in place.
  ShowPrice();
}

void ShopProductPage::ShowCoinsInterface(bool show) {
  if (CoinsInterface) CoinsInterface->SetActive(show);
  if (CoinsMarker) CoinsMarker->SetActive(show);
  if (CoinsText) CoinsText->GetNode().SetActive(show);
}

void ShopProductPage::ChangePrice() {
  const int value = priceBlock ? priceBlock->getValue() : 0;
  // Repeated events for the same tier stop here; firstLoad lets the first call after Init through.
  if (!firstLoad && value == _priceIndex) return;
  firstLoad = false;
  _priceIndex = value;
  const Json* tier = static_cast<size_t>(_priceIndex) < _prices.size()
                         ? &_prices[static_cast<size_t>(_priceIndex)]
                         : nullptr;
  priceId = tier ? TextFormAt(*tier, "id").value_or("") : "";
  // Priced with no chosen values: the slider block shows the tier alone, while ShowPrice adds the
  // options.
  const shop::Price base = shop::PriceOf(record_, tier, {});
  if (priceBlock) priceBlock->SetProgress(base.rub, base.coins);
  ShowPrice();
}

void ShopProductPage::SetParam(int index) {
  _optionIndex = index;
  ShowPrice();
}

std::vector<std::string> ShopProductPage::ChosenValues() const {
  std::vector<std::string> ids;
  for (const auto* row : addedParams) ids.push_back(row->SelectedId());
  return ids;
}

// Every change shows the tier with each row's addition, as the tile and the cart price it.
void ShopProductPage::ShowPrice() {
  // Looked up anew each time, because Init refills _prices and a kept pointer would dangle. An
  // index past the end gives null.
  const Json* tier = static_cast<size_t>(_priceIndex) < _prices.size()
                         ? &_prices[static_cast<size_t>(_priceIndex)]
                         : nullptr;
  const shop::Price p = shop::PriceOf(record_, tier, ChosenValues());
  if (RubText) RubText->SetText(std::to_string(p.rub) + " " + LocalizationModel::GetTextVariantById("руб."));
  if (CoinsText)
    CoinsText->SetText(std::to_string(p.coins) + " " + LocalizationModel::GetCoinsVariant(p.coins));
}

void ShopProductPage::AddRemoveFav(bool isFav) {
  // An empty id would store the flag under the bare "fav_" key, shared by all products without an
  // id.
  if (id.empty()) return;
  engine::Log(isFav ? "addtoFav" : "removeFav");
  favourites::Set(id, isFav);
}

void ShopProductPage::TryAddToCart() {
  std::string props;
  for (size_t i = 0; i < addedParams.size(); ++i) {
    const std::string& chosen = addedParams[i]->SelectedId();
    // One unchosen row stops the whole addition, and a row whose value list is empty never gets an
    // id.
    if (chosen.empty()) {
      ErrorPopup("Не все параметры выбраны");
      return;
    }
    // Ids are joined in row order, so "12" and "7" become "12,7".
    props += (i ? "," : "") + chosen;
  }
  valuesProps = props;
  // The record's separators inside an id would split it into other fields on the next read.
  auto unsafe = [](const std::string& text) { return text.find_first_of(";|") != std::string::npos; };
  // priceId is empty when the product has no tier at the slider's index or when that tier has no
  // id.
  if (id.empty() || priceId.empty() || unsafe(id) || unsafe(priceId) || unsafe(valuesProps) ||
      unsafe(_goods_type)) {
    engine::Log("[LOG][SHOP] the product has no price tier; not added");
    ErrorPopup("Этот товар сейчас нельзя купить");
    return;
  }
  const PremiumController* premium = PremiumController::Get();
  const bool isPremium = premium ? premium->IsPremium() : Server::IsPremium();
  // Asked before the item is added, because the answer depends on what the cart holds now. A
  // refusal is the text to show.
  if (auto refusal = shop::CartRefusal(PremiumController::IsDigitalGood(), AppData::GetItemCartAmount() == 0,
                                       _goods_type == shop::kDigital, isPremium)) {
    ErrorPopup(*refusal);
    return;
  }
  AppData::AddItemToCart(AppData::GetCartProductHash(id, priceId, valuesProps, _goods_type));
  Popup(InfoPopupData("Готово", "Отлично!\nТовар добавлен в корзину", 0, "Перейти в корзину", "Продолжить",
                      "", Guard([this] { OnOpenCart(); }), Guard([this] { OnOpenMainList(); }), true, true));
}

}  // namespace lumora
