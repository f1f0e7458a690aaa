// The store: the catalogue of services, the product page, favourites, the cart, the order with its
// payment page and the in-app web view that shows it.
#include <string>

#include "core/init_connection_request.h"
#include "core/server.h"
#include "engine/core/log.h"
#include "engine/render/window.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "media/image_roller.h"
#include "media/media_builders.h"
#include "store/shop_cart.h"
#include "store/shop_cart_order.h"
#include "store/shop_product_page.h"
#include "store/shop_request.h"
#include "store/store_builders.h"
#include "store/web_view_manager.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using engine::Node;
using engine::RectTransform;
using ScreenType = PageBase::ScreenType;

// Anchors and pivot all sit at the 0,0 corner, while size and offset keep their defaults. The
// nodes that use it get their size from SetLayoutSize instead.
RectTransform TopLeft() {
  RectTransform r;
  r.anchorMin = r.anchorMax = {0, 0};
  r.pivot = {0, 0};
  return r;
}

// Relies on the page having a "Scroll/Content" node. On null a page builder returns early and
// leaves its entries in StorePages null, which BuildStoreModule checks before it connects the
// pages.
Node* ContentOf(PageWithSubPages& page) {
  Node* content = page.GetNode().Find("Scroll/Content");
  if (!content) engine::Log("[LOG][SHOP] the page " + page.GetNode().Name() + " has no list");
  return content;
}

// A page opened afresh starts at its top, whatever the last product or order left it at.
void ScrollToTop(PageWithSubPages& page) {
  Node* scroll = page.GetNode().Find("Scroll");
  auto* rect = scroll ? scroll->GetComponent<engine::ScrollRect>() : nullptr;
  if (!rect) return;
  // Stopped first, so that a list still gliding from the last drag does not move away from the
  // position set next.
  rect->StopMovement();
  rect->SetVerticalNormalizedPosition(1);
}

// A card of the lists: a column on the surface colour.
Node& Card(Node& parent, const std::string& name, const ui::Theme& theme) {
  auto& card = ui::AddColumn(parent, name, theme, theme.spacing / 2,
                             {theme.padding, theme.padding, theme.padding, theme.padding});
  card.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
  return card;
}

engine::Button& FullButton(Node& parent, const std::string& name, const std::string& caption,
                           const ui::Theme& theme, bool primary = true) {
  auto& button = ui::AddButton(parent, name, caption, theme, primary);
  // The height comes from the theme; -1 sets no width, which leaves that to the column.
  ui::SetLayoutSize(button.GetNode(), -1, theme.buttonHeight);
  return button;
}

engine::Label* CaptionOf(engine::Button& button) {
  // Depends on the button's label being a child named "Text". Callers get null if there is none,
  // so they must allow for a missing label.
  Node* text = button.GetNode().Find("Text");
  return text ? text->GetComponent<engine::Label>() : nullptr;
}

// The small dot beside "Корзина" while the cart holds something.
Node& Marker(engine::Button& button, const ui::Theme& theme) {
  RectTransform r;
  r.anchorMin = r.anchorMax = {1, 0};
  r.pivot = {1, 0};
  r.anchoredPosition = {-16, 16};
  r.sizeDelta = {20, 20};
  // A radius of 10 is half of the 20 by 20 size, which turns the panel into a disc.
  auto& dot = ui::AddPanel(button.GetNode(), "Marker", r, theme.live, 10);
  // Keeps the dot at its own corner position instead of letting the button's layout line it up
  // with the caption.
  dot.AddComponent<engine::LayoutElement>().SetIgnoreLayout(true);
  // Hidden at first; the page that owns the marker switches it on.
  dot.SetActive(false);
  return dot;
}

// A picture of a fixed height in a column.
ImageLoader& Picture(Node& parent, float height, const ui::Theme& theme) {
  // The backing carries the height and the picture only fills it, so the column keeps its shape
  // while nothing is loaded yet.
  auto& back = ui::AddPanel(parent, "PicBack", TopLeft(), theme.secondary, 12);
  ui::SetLayoutSize(back, -1, height);
  auto& pic = back.CreateChild("Pic");
  pic.Rect() = RectTransform::Fill();
  pic.AddComponent<engine::Image>().SetCornerRadius(12);
  auto& loader = pic.AddComponent<ImageLoader>();
  loader.keepOnDisable = true;
  return loader;
}

ShopItemTemplate TileTemplate(const ui::Theme& theme) {
  // The theme is captured by reference and the function is called whenever a list is rebuilt, long
  // after the page was built. The theme must therefore outlive the pages.
  return [&theme](Node& list) -> ShopItem& {
    auto& card = Card(list, "Item", theme);
    auto& tile = card.AddComponent<ShopItem>();
    auto& button = card.AddComponent<engine::Button>();
    // The button sits on the card itself, so a tap anywhere on the tile opens the product.
    button.onClick.Listen(tile.Guard([t = &tile] { t->OnClick(); }));
    // The order of these calls is the order in the column, from the picture down to the price. The
    // texts stay empty until ShopItem::Init fills them.
    tile.Pic = &Picture(card, 240, theme);
    tile.Title = &ui::AddText(card, "Title", "", ui::TitleStyle(theme));
    tile.Descr = &ui::AddText(card, "Descr", "", ui::BodyStyle(theme));
    tile.Price = &ui::AddText(card, "Price", "", ui::BodyStyle(theme).Bold().Color(theme.primary));
    return tile;
  };
}

// Tier slider with the tier's rubles and coins under it.
PriceProgressBlock& BuildPriceBlock(Node& parent, const ui::Theme& theme) {
  // Shared by the product page and the cart lines. It connects no listener: the caller adds its
  // own to the slider, as each reacts to a new tier in its own way.
  auto& column = ui::AddColumn(parent, "Tiers", theme, theme.spacing / 2);
  auto& block = column.AddComponent<PriceProgressBlock>();
  ui::AddText(column, "Caption", "Сколько заплатить монетами", ui::CaptionStyle(theme));
  auto& track = ui::AddPanel(column, "Slider", TopLeft(), theme.secondary, 12);
  ui::SetLayoutSize(track, -1, 48);
  auto& slider = track.AddComponent<engine::Slider>();
  RectTransform fillRect = RectTransform::Fill();
  auto& fill = ui::AddPanel(track, "Fill", fillRect, theme.primary, 12);
  RectTransform handleRect;
  handleRect.anchorMin = handleRect.anchorMax = {0, 0.5f};
  // The centred pivot puts the middle of the handle on the slider's value. At 48 by 48 it is as
  // high as the track, and radius 24 makes it round.
  handleRect.pivot = {0.5f, 0.5f};
  handleRect.sizeDelta = {48, 48};
  auto& handle = ui::AddPanel(track, "Handle", handleRect, theme.onSecondary, 24);
  slider.SetFillRect(&fill);
  slider.SetHandleRect(&handle);
  slider.SetWholeNumbers(true);
  // The block's methods skip missing widgets, so forgetting one of these assignments would show up
  // as a control that does nothing, not as a crash.
  block.slider = &slider;
  auto& row = ui::AddRow(column, "Values", theme);
  block.rubText = &ui::AddText(row, "Rub", "", ui::BodyStyle(theme));
  // Both texts start from width 0 with weight 1, so rubles and coins get half of the row each,
  // however long the numbers are.
  ui::SetLayoutSize(block.rubText->GetNode(), 0, -1, 1);
  block.coinsText = &ui::AddText(row, "Coins", "", ui::BodyStyle(theme).Align(engine::HAlign::Right));
  ui::SetLayoutSize(block.coinsText->GetNode(), 0, -1, 1);
  return block;
}

// A toggle row: the caption and a check disc.
engine::Toggle& ToggleRow(Node& parent, const std::string& name, const std::string& caption,
                          const ui::Theme& theme) {
  auto& row = ui::AddRow(parent, name, theme, theme.spacing,
                         {theme.padding, theme.padding, theme.spacing, theme.spacing});
  // AddRow has already put the layout group on the row, hence no null check. The two settings keep
  // the check disc at its own height and centre it instead of stretching it.
  auto& group = *row.GetComponent<engine::HorizontalLayoutGroup>();
  group.SetChildForceExpandHeight(false);
  group.SetChildAlignment(engine::ChildAlignment::MiddleLeft);
  row.AddComponent<engine::LayoutElement>().SetMinHeight(theme.buttonHeight);
  row.AddComponent<engine::Image>(theme.secondary).SetCornerRadius(theme.cornerRadius);
  // The toggle is on the row itself, so the caption can be tapped as well as the disc.
  auto& toggle = row.AddComponent<engine::Toggle>();
  auto& text = ui::AddText(row, "Text", caption, ui::BodyStyle(theme).Color(theme.onSecondary));
  // The caption takes the spare width and so pushes the disc to the far end of the row.
  ui::SetLayoutSize(text.GetNode(), 0, -1, 1);
  auto& check = ui::AddPanel(row, "Check", ui::Centered(40, 40), theme.primary, 20);
  // The minimum width keeps a long caption from squeezing the disc below 40; radius 20 is half of
  // that.
  ui::SetLayoutSize(check, 40, 40).SetMinWidth(40);
  toggle.SetCheckmark(&check);
  return toggle;
}

engine::InputField& Field(Node& parent, const std::string& name, const std::string& placeholder,
                          engine::InputField::ContentType type, const ui::Theme& theme) {
  auto& row = parent.CreateChild(name);
  row.Rect() = RectTransform::Fill();
  row.AddComponent<engine::LayoutElement>().SetPreferredHeight(theme.buttonHeight);
  row.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
  row.GetComponent<engine::Image>()->SetBorder(theme.textMuted, 2);
  auto& field = ui::AddFieldLabels(row.AddComponent<engine::InputField>(), row, placeholder, theme);
  field.SetContentType(type);
  // Standard fields take up to 64 characters and the other types 10. Of the order's fields, City
  // gets 64 and Zip, an integer field, gets 10.
  field.SetCharacterLimit(type == engine::InputField::ContentType::Standard ? 64 : 10);
  return field;
}

// Which part of the cart page is shown: the cart, the favourites or the order.
class CartFavTabs : public engine::Component {
 public:
  Node* cart = nullptr;
  Node* fav = nullptr;
  Node* order = nullptr;
  engine::Button* cartTab = nullptr;
  engine::Button* favTab = nullptr;
  const ui::Theme* theme = nullptr;
  // The section to show when the page opens next. Buttons on other pages write it before they call
  // ShowPage, and the page's refresh then passes it to Select.
  std::string current = "cart";
  // Shows one section and hides the other two. The names must match exactly: an unknown one would
  // hide all three and still light the cart's tab.
  void Select(const std::string& section) {
    current = section;
    if (cart) cart->SetActive(section == "cart");
    if (fav) fav->SetActive(section == "fav");
    if (order) order->SetActive(section == "order");
    // The order belongs to the cart's tab.
    Paint(cartTab, section != "fav");
    Paint(favTab, section == "fav");
  }

 private:
  void Paint(engine::Button* tab, bool on) {
    if (!tab || !theme) return;
    if (auto* image = tab->GetNode().GetComponent<engine::Image>())
      image->SetColor(on ? theme->primary : theme->secondary);
    // The caption changes together with the background, since each theme colour has its own
    // matching text colour.
    if (auto* caption = CaptionOf(*tab)) caption->SetColor(on ? theme->onPrimary : theme->onSecondary);
  }
};

// Filled in by the page builders one after another. An entry stays null if its page could not be
// built.
struct StorePages {
  ShopRequest* store = nullptr;
  ShopProductPage* product = nullptr;
  ShopFavPage* fav = nullptr;
  ShopCartPage* cart = nullptr;
  ShopCartOrder* order = nullptr;
  CartFavTabs* tabs = nullptr;
};
// Holds the store's screens for the handlers that reach across pages; dies with the scene.
class StorePagesHolder : public engine::Component {
 public:
  // Handlers keep a reference to this struct and read it when clicked, so it has to stay at one
  // address for as long as the pages live. A local in BuildStoreModule would be gone by then.
  StorePages pages;
};

void BuildStorePage(SceneParts& parts, PageWithSubPages& page, StorePages& pages) {
  const ui::Theme& theme = parts.theme;
  Node* content = ContentOf(page);
  // Leaves pages.store null, and the cart page then opens without asking for a catalogue.
  if (!content) return;
  auto& store = page.GetNode().AddComponent<ShopRequest>();
  pages.store = &store;
  store.Balance = &ui::AddText(*content, "Balance", "", ui::TitleStyle(theme));
  auto& nav = ui::AddRow(*content, "Nav", theme);
  auto& favBtn = ui::AddButton(nav, "FavBtn", "Избранное", theme, false);
  // Width 0 with weight 1 on both buttons splits the row evenly, whatever their captions.
  ui::SetLayoutSize(favBtn.GetNode(), 0, theme.buttonHeight, 1);
  auto& cartBtn = ui::AddButton(nav, "CartBtn", "Корзина", theme);
  ui::SetLayoutSize(cartBtn.GetNode(), 0, theme.buttonHeight, 1);
  store.CartMarker = &Marker(cartBtn, theme);
  store.List = &ui::AddColumn(*content, "List", theme);
  store.EmptyNote =
      &ui::AddText(*content, "Empty", "Услуг пока нет.", ui::BodyStyle(theme).Color(theme.textMuted))
           .GetNode();
  // Notes and blocks that depend on the reply start hidden; otherwise "no services" would be shown
  // while the catalogue is still loading.
  store.EmptyNote->SetActive(false);
  auto& error = ui::AddColumn(*content, "Error", theme);
  ui::AddText(error, "Text", "Не удалось загрузить магазин. Проверьте соединение и попробуйте ещё раз.",
              ui::BodyStyle(theme));
  auto& retry = FullButton(error, "RetryBtn", "Обновить", theme);
  // Reload goes through Load, which hides this block again before it sends the request.
  retry.onClick.Listen(store.Guard([s = &store] { s->Reload(); }));
  store.ErrorBlock = &error;
  error.SetActive(false);
  auto& goodsBlock = ui::AddColumn(*content, "Goods", theme);
  ui::AddText(goodsBlock, "Caption", "Товары с доставкой", ui::TitleStyle(theme));
  // The list lies inside the block, so hiding the block takes the caption with it.
  store.GoodsList = &ui::AddColumn(goodsBlock, "List", theme);
  store.GoodsBlock = &goodsBlock;
  goodsBlock.SetActive(false);
  auto& rules = FullButton(*content, "RulesBtn", "", theme, false);
  // The button has no caption yet: InitPayRules writes it from the reply and shows the button if a
  // link came too.
  store.RulesTitle = CaptionOf(rules);
  store.RulesBlock = &rules.GetNode();
  store.RulesBlock->SetActive(false);
  auto& credentials = FullButton(*content, "CredentialsBtn", "", theme, false);
  store.CredentialsTitle = CaptionOf(credentials);
  store.CredentialsBlock = &credentials.GetNode();
  store.CredentialsBlock->SetActive(false);
  store.tileTemplate = TileTemplate(theme);
  SceneLinks* links = &parts.links;
  // The link is looked up at the moment of the tap, so it may be provided after this page is
  // built.
  store.openUrl = [links](const std::string& url) { (*links).openUrl(url); };
  rules.onClick.Listen(store.Guard([s = &store] { s->OpenRules(); }));
  credentials.onClick.Listen(store.Guard([s = &store] { s->OpenCredentials(); }));

  UIController* hub = &parts.hub;
  // The tabs do not exist yet at this point, as BuildCartFavPage runs later. Capturing pages by
  // reference lets the click find them.
  favBtn.onClick.Listen(store.Guard([hub, &pages] {
    // Set before ShowPage, because the page's OnShow handler reads it to choose the section.
    pages.tabs->current = "fav";
    hub->ShowPage(ScreenType::CartFav, false);
  }));
  cartBtn.onClick.Listen(store.Guard([hub, &pages] {
    pages.tabs->current = "cart";
    hub->ShowPage(ScreenType::CartFav, false);
  }));
  auto open = store.Guard([s = &store] { s->InitMainPage(); });
  // A fresh opening starts at the top. The back handler below runs InitMainPage alone, so a user
  // who returns from a product finds the list where it was left.
  page.OnShow.Listen(store.Guard([s = &store, p = &page] {
    ScrollToTop(*p);
    s->InitMainPage();
  }));
  page.OnShowFromBack.Listen(open);
}

void BuildProductPage(SceneParts& parts, PageWithSubPages& page, StorePages& pages) {
  const ui::Theme& theme = parts.theme;
  Node* content = ContentOf(page);
  if (!content) return;
  auto& product = page.GetNode().AddComponent<ShopProductPage>();
  pages.product = &product;
  auto& galleryBox = content->CreateChild("GalleryBox");
  // The box gives the gallery a fixed height of 400, so the texts below do not shift from one
  // product to the next.
  galleryBox.Rect() = ui::TopBar(400);
  ui::SetLayoutSize(galleryBox, -1, 400);
  product.carousel =
      &BuildImageRoller(galleryBox, "Gallery", RectTransform::Fill(), 720 - 2 * theme.padding, theme);
  product.Title = &ui::AddText(*content, "Title", "", ui::TitleStyle(theme));
  product.Balance = &ui::AddText(*content, "Balance", "", ui::CaptionStyle(theme));
  auto& price = ui::AddRow(*content, "Price", theme);
  product.RubText = &ui::AddText(price, "Rub", "", ui::TitleStyle(theme).Color(theme.primary));
  ui::SetLayoutSize(product.RubText->GetNode(), 0, -1, 1);
  product.CoinsText = &ui::AddText(price, "Coins", "", ui::TitleStyle(theme).Align(engine::HAlign::Right));
  ui::SetLayoutSize(product.CoinsText->GetNode(), 0, -1, 1);
  product.priceBlock = &BuildPriceBlock(*content, theme);
  // The same node as the price block, so ShowCoinsInterface(false) hides the slider with both of
  // its texts.
  product.CoinsInterface = &product.priceBlock->GetNode();
  // The new value is ignored here because ChangePrice reads the slider itself. Init moves the
  // slider without an event, so this runs for the user's changes.
  product.priceBlock->slider->onValueChanged.Listen(
      product.Guard([p = &product](float) { p->ChangePrice(); }));
  product.ParamsList = &ui::AddColumn(*content, "Params", theme, theme.spacing / 2);
  // Kept by the page and called for each option in every later Init, so here too the theme is held
  // by reference and must outlive the page.
  product.paramTemplate = [&theme](Node& list) -> ShopProductParamItem& {
    auto& row = ui::AddRow(list, "Param", theme, theme.spacing,
                           {theme.padding, theme.padding, theme.spacing, theme.spacing});
    row.AddComponent<engine::LayoutElement>().SetMinHeight(theme.buttonHeight);
    row.AddComponent<engine::Image>(theme.secondary).SetCornerRadius(theme.cornerRadius);
    row.GetComponent<engine::HorizontalLayoutGroup>()->SetChildAlignment(engine::ChildAlignment::MiddleLeft);
    auto& item = row.AddComponent<ShopProductParamItem>();
    auto& button = row.AddComponent<engine::Button>();
    // The button covers the row, so both the title and the value open the menu.
    button.onClick.Listen(item.Guard([i = &item] { i->OpenMenu(); }));
    item.Title = &ui::AddText(row, "Title", "", ui::BodyStyle(theme).Color(theme.onSecondary));
    ui::SetLayoutSize(item.Title->GetNode(), 0, -1, 1);
    item.Value = &ui::AddText(row, "Value", "", ui::BodyStyle(theme).Bold().Align(engine::HAlign::Right));
    ui::SetLayoutSize(item.Value->GetNode(), 0, -1, 1);
    return item;
  };
  product.FavToggle = &ToggleRow(*content, "Fav", "В избранном", theme);
  // Init sets the toggle without an event, so what arrives here is the user's own change and can
  // be stored at once.
  product.FavToggle->onValueChanged.Listen(product.Guard([p = &product](bool on) { p->AddRemoveFav(on); }));
  product.Descr = &ui::AddText(*content, "Descr", "", ui::BodyStyle(theme));
  auto& add = FullButton(*content, "AddBtn", "В корзину", theme);
  add.onClick.Listen(product.Guard([p = &product] { p->TryAddToCart(); }));
  auto& toCart = FullButton(*content, "CartBtn", "Перейти в корзину", theme, false);
  // Opens the cart without adding the product.
  toCart.onClick.Listen(product.Guard([p = &product] { p->OnOpenCart(); }));
}

}  // namespace

// Declared in store_builders.h, hence outside the unnamed namespace. It builds the widgets and
// connects the buttons; the texts and the picture are left for the line to fill.
ShopCartItem& BuildCartLine(Node& list, const ui::Theme& theme) {
  auto& card = Card(list, "Line", theme);
  auto& line = card.AddComponent<ShopCartItem>();
  auto& head = ui::AddRow(card, "Head", theme);
  // Without this the picture box would be stretched to the height of the texts beside it, which
  // grows with the number of options.
  head.GetComponent<engine::HorizontalLayoutGroup>()->SetChildForceExpandHeight(false);
  auto& picBox = head.CreateChild("PicBox");
  picBox.Rect() = TopLeft();
  // The minimum width holds the picture at 140 when the title is long.
  ui::SetLayoutSize(picBox, 140, 140).SetMinWidth(140);
  auto& picBack = ui::AddPanel(picBox, "PicBack", RectTransform::Fill(), theme.secondary, 12);
  auto& pic = picBack.CreateChild("Pic");
  pic.Rect() = RectTransform::Fill();
  pic.AddComponent<engine::Image>().SetCornerRadius(12);
  line.Pic = &pic.AddComponent<ImageLoader>();
  line.Pic->keepOnDisable = true;
  auto& texts = ui::AddColumn(head, "Texts", theme, theme.spacing / 2);
  // Takes all the width the picture leaves, so long titles wrap inside the card.
  ui::SetLayoutSize(texts, 0, -1, 1);
  line.Title = &ui::AddText(texts, "Title", "", ui::BodyStyle(theme).Bold());
  line.PriceText = &ui::AddText(texts, "Price", "", ui::BodyStyle(theme).Color(theme.primary));
  line.PropsList = &ui::AddColumn(texts, "Props", theme, 4);
  line.propTemplate = [&theme](Node& props) -> ShopCartItemProp& {
    auto& row = ui::AddRow(props, "Prop", theme, 8);
    auto& prop = row.AddComponent<ShopCartItemProp>();
    // Name and value share the row and wrap in their halves: a long name cannot squeeze the
    // value out of the card.
    prop.propName = &ui::AddText(row, "Name", "", ui::CaptionStyle(theme));
    ui::SetLayoutSize(prop.propName->GetNode(), 0, -1, 1);
    prop.propValue = &ui::AddText(row, "Value", "", ui::CaptionStyle(theme).Color(theme.text));
    ui::SetLayoutSize(prop.propValue->GetNode(), 0, -1, 1);
    return prop;
  };
  auto& open = ui::AddButton(texts, "OpenBtn", "Подробнее", theme, false);
  ui::SetLayoutSize(open.GetNode(), -1, 56);
  open.onClick.Listen(line.Guard([l = &line] { l->Click(); }));
  line.priceBlock = &BuildPriceBlock(card, theme);
  // The slider itself is the same as on the product page, but here a new tier goes to this cart
  // line.
  line.priceBlock->slider->onValueChanged.Listen(line.Guard([l = &line](float) { l->ChangePrice(); }));
  auto& controls = ui::AddRow(card, "Amount", theme);
  line.AmountControls = &controls;
  auto& minus = ui::AddButton(controls, "MinusBtn", "−", theme, false);
  // The minus button, the amount and the plus button have equal weight, so the buttons stay in
  // place when the number gets longer.
  ui::SetLayoutSize(minus.GetNode(), 0, theme.buttonHeight, 1);
  line.AmountText = &ui::AddText(controls, "Value", "1",
                                 ui::TitleStyle(theme).Align(engine::HAlign::Center, engine::VAlign::Middle));
  ui::SetLayoutSize(line.AmountText->GetNode(), 0, theme.buttonHeight, 1);
  auto& plus = ui::AddButton(controls, "PlusBtn", "+", theme, false);
  ui::SetLayoutSize(plus.GetNode(), 0, theme.buttonHeight, 1);
  minus.onClick.Listen(line.Guard([l = &line] { l->Minus(); }));
  plus.onClick.Listen(line.Guard([l = &line] { l->Plus(); }));
  auto& remove = FullButton(card, "RemoveBtn", "Удалить", theme, false);
  remove.onClick.Listen(line.Guard([l = &line] { l->RemoveItem(); }));
  return line;
}

namespace {

// Puts the cart, the favourites and the order on one page as three columns, of which CartFavTabs
// shows one at a time. The widgets come first and the handlers last, because the handlers need all
// three sections.
void BuildCartFavPage(SceneParts& parts, PageWithSubPages& page, StorePages& pages) {
  const ui::Theme& theme = parts.theme;
  Node* content = ContentOf(page);
  if (!content) return;
  // Placed on the page's node and not in a section, so that Select never switches off the
  // component that has to switch it back on.
  auto& tabs = page.GetNode().AddComponent<CartFavTabs>();
  pages.tabs = &tabs;
  auto& tabRow = ui::AddRow(*content, "Tabs", theme);
  auto& cartTab = ui::AddButton(tabRow, "CartTab", "Корзина", theme);
  ui::SetLayoutSize(cartTab.GetNode(), 0, theme.buttonHeight, 1);
  auto& favTab = ui::AddButton(tabRow, "FavTab", "Избранное", theme, false);
  ui::SetLayoutSize(favTab.GetNode(), 0, theme.buttonHeight, 1);
  tabs.cartTab = &cartTab;
  tabs.favTab = &favTab;
  tabs.theme = &theme;

  // The cart.
  auto& cartNode = ui::AddColumn(*content, "Cart", theme);
  tabs.cart = &cartNode;
  auto& cart = cartNode.AddComponent<ShopCartPage>();
  pages.cart = &cart;
  // The dot is on the tab and not in the cart's column, so it can be seen from the favourites too.
  cart.CartMarker = &Marker(cartTab, theme);
  cart.MissingNote = &ui::AddText(cartNode, "Missing", "", ui::BodyStyle(theme).Color(theme.live));
  cart.MissingNote->GetNode().SetActive(false);
  auto& empty = ui::AddColumn(cartNode, "Empty", theme);
  ui::AddText(empty, "Text", "Корзина пуста", ui::BodyStyle(theme).Color(theme.textMuted));
  auto& toStore = FullButton(empty, "StoreBtn", "В магазин", theme);
  cart.EmptyView = &empty;
  cart.List = &ui::AddColumn(cartNode, "List", theme);
  // Goes through the shared builder, so the cart's lines have the same parts wherever
  // BuildCartLine is used.
  cart.itemTemplate = [&theme](Node& list) -> ShopCartItem& { return BuildCartLine(list, theme); };
  cart.buyTemplate = [&theme](Node& list) -> ShopCartBuyBtn& {
    auto& card = Card(list, "BuyBtn", theme);
    auto& buy = card.AddComponent<ShopCartBuyBtn>();
    buy.summText = &ui::AddText(card, "Sum", "", ui::BodyStyle(theme).Bold());
    auto& button = FullButton(card, "Btn", "", theme);
    buy.ButtonText = CaptionOf(button);
    button.onClick.Listen(buy.Guard([b = &buy] { b->Click(); }));
    return buy;
  };

  // The favourites.
  auto& favNode = ui::AddColumn(*content, "Fav", theme);
  tabs.fav = &favNode;
  auto& fav = favNode.AddComponent<ShopFavPage>();
  pages.fav = &fav;
  fav.Balance = &ui::AddText(favNode, "Balance", "", ui::CaptionStyle(theme));
  fav.List = &ui::AddColumn(favNode, "List", theme);
  fav.EmptyNote = &ui::AddEmptyState(favNode, "Empty", "Отметьте товар на его странице.", theme,
                                     "В избранном пока ничего нет.");
  // The same tile as in the store, so a product looks alike in both lists and its click takes the
  // same path through ShopItem.
  fav.tileTemplate = TileTemplate(theme);

  // The order.
  auto& orderNode = ui::AddColumn(*content, "Order", theme);
  tabs.order = &orderNode;
  auto& order = orderNode.AddComponent<ShopCartOrder>();
  pages.order = &order;
  ui::AddText(orderNode, "Caption", "Оформление заказа", ui::TitleStyle(theme));
  order.Name = &ui::AddText(orderNode, "Name", "", ui::BodyStyle(theme));
  auto& service = ui::AddColumn(orderNode, "Service", theme);
  ui::AddText(service, "Text", "Услуга подключится сразу после оплаты.", ui::BodyStyle(theme));
  auto& goodsBlock = ui::AddColumn(orderNode, "Goods", theme);
  order._paymentContainers = {&service, &goodsBlock};
  order.ByPost = &ToggleRow(goodsBlock, "ByPost", "Доставка почтой", theme);
  ui::AddText(goodsBlock, "SelfPickup", "Без отметки — заберу заказ сам", ui::CaptionStyle(theme));
  using CT = engine::InputField::ContentType;
  auto& address = ui::AddColumn(goodsBlock, "Address", theme);
  order.City = &Field(address, "City", "Город", CT::Standard, theme);
  order.Str = &Field(address, "Str", "Улица", CT::Standard, theme);
  order.Building = &Field(address, "Building", "Дом", CT::Standard, theme);
  order.Block = &Field(address, "Block", "Корпус", CT::Standard, theme);
  order.Apart = &Field(address, "Apart", "Квартира", CT::Standard, theme);
  order.Zip = &Field(address, "Zip", "Индекс", CT::IntegerNumber, theme);
  // The address fields are needed for delivery by post alone, so they follow the toggle.
  order.ByPost->onValueChanged.Listen(order.Guard([a = &address](bool on) { a->SetActive(on); }));
  // Post is the default. No event is needed, because the address column is already visible as
  // created and so agrees with the toggle.
  order.ByPost->SetIsOnWithoutNotify(true);
  order.OrderBtn = &FullButton(orderNode, "OrderBtn", "Оформить и оплатить", theme);
  order.OrderBtn->onClick.Listen(order.Guard([o = &order] { o->OnOrderBtnPressed(); }));
  auto& backToCart = FullButton(orderNode, "BackBtn", "Вернуться в корзину", theme, false);
  order.orderStatusRequestCountMax = 5;
  order.orderStatusRequestRepeatDelay = 3;
  // All three columns are visible as built; this leaves just the cart and paints the tabs to
  // match.
  tabs.Select("cart");

  // Switches and refreshes.
  UIController* hub = &parts.hub;
  // Run whenever the page is shown or a tab is tapped: it scrolls up, shows the current section
  // and brings its content up to date. The order is shown as it was left, without a new Init.
  auto refresh = tabs.Guard([&pages, t = &tabs, p = &page] {
    ScrollToTop(*p);
    t->Select(t->current);
    // The cart is priced from the catalogue, so it waits for one. After a restart this loads the
    // store first and recalculates when the reply comes; with goods at hand it recalculates at
    // once.
    if (t->current == "cart" && pages.store)
      pages.store->EnsureCatalogue(pages.cart->Guard([&pages] { pages.cart->Recalculate(); }));
    // Favourites are stored as ids alone, and their titles and prices come from the catalogue, so
    // this section has to wait for it as well.
    if (t->current == "fav" && pages.store)
      pages.store->EnsureCatalogue(pages.fav->Guard([&pages] { pages.fav->InitMainPage(); }));
  });
  page.OnShow.Listen(refresh);
  // Unlike on the store page, going back here refreshes everything and scrolls up, since the
  // product page may have changed the cart or the favourites.
  page.OnShowFromBack.Listen(refresh);
  // Each handler takes its own copy of refresh, because the local variable ends with this
  // function.
  cartTab.onClick.Listen(tabs.Guard([t = &tabs, refresh]() mutable {
    t->current = "cart";
    refresh();
  }));
  favTab.onClick.Listen(tabs.Guard([t = &tabs, refresh]() mutable {
    t->current = "fav";
    refresh();
  }));
  // Leaves the order by choosing the cart's section; the page stays open, so no ShowPage call is
  // needed.
  backToCart.onClick.Listen(tabs.Guard([t = &tabs, refresh]() mutable {
    t->current = "cart";
    refresh();
  }));
  toStore.onClick.Listen(cart.Guard([hub] { hub->ShowPage(ScreenType::Discounts, false); }));
  // Does the switching itself instead of calling refresh, as the order needs Init and not a
  // recalculated cart.
  cart.onOpenOrder.Listen(order.Guard([t = &tabs, o = &order, p = &page] {
    ScrollToTop(*p);
    t->Select("order");
    t->current = "order";
    // Called here and not in refresh, so that leaving the page and coming back does not start the
    // order over.
    o->Init();
  }));
}

// Builds the payment notice as an overlay among the popups and a manager that controls it. The
// payment page itself opens in the browser; the overlay tells the user so and offers to open it
// again.
WebViewManager& BuildWebView(SceneParts& parts) {
  const ui::Theme& theme = parts.theme;
  auto& overlay = parts.shell.popups->CreateChild("WebView");
  overlay.Rect() = RectTransform::Fill();
  overlay.AddComponent<engine::Image>(theme.scrim);
  // The scrim takes the taps that would reach the pages under it.
  overlay.AddComponent<engine::Button>();
  auto& card = ui::AddCard(overlay, theme);
  ui::AddText(card, "Title", "Оплата заказа", ui::TitleStyle(theme));
  ui::AddScrollText(card, "Text",
                    "Страница оплаты открыта в браузере. Завершите оплату там: приложение узнает результат "
                    "само. Если браузер не открылся, нажмите «Открыть снова».",
                    ui::BodyStyle(theme));
  // Empty for now; the manager gets this label below and can put the address in it.
  auto& url = ui::AddText(card, "Url", "", ui::CaptionStyle(theme));
  auto& buttons = ui::AddButtonRow(card, theme);
  auto& reopen = ui::AddButton(buttons, "ReopenBtn", "Открыть снова", theme, false);
  auto& close = ui::AddButton(buttons, "CloseBtn", "Закрыть", theme);
  overlay.SetActive(false);

  // Lives on its own node under the services, not on the overlay, so it stays active while the
  // overlay is hidden.
  auto& manager = parts.services.CreateChild("WebViewManager").AddComponent<WebViewManager>();
  manager.container = &overlay;
  manager.urlText = &url;
  manager.http = &parts.ctx.http;
  // Collects the hosts of the four configured addresses. An address without a host is skipped, so
  // with two of them filled in the list has two entries; equal hosts are not merged.
  for (const std::string* base : {&parts.ctx.config.mainUrl, &parts.ctx.config.backupUrl,
                                  &parts.ctx.config.debugMainUrl, &parts.ctx.config.backupDebugMainUrl})
    if (auto host = WebViewManager::HostOf(*base); !host.empty()) manager.allowedHosts.push_back(host);
  // Passed as a function, so the manager gets the address in use at the moment it asks and not the
  // one at startup.
  manager.currentBackEnd = [] { return Server::RequestsAddress(); };
  // Worked out once, here, so the callback below needs no access to the window.
  const bool windowed = parts.ctx.window && !parts.ctx.window->Headless();
  manager.openInBrowser = [windowed](const std::string& page) {
    if (!windowed) {
      // A headless run has no browser: the page waits for whoever opens it by hand.
      engine::Log("[LOG][WEBVIEW] no browser in a headless run; the page waits to be opened");
      // Reported as success, so that the manager does not take a run without a browser for a
      // failed opening.
      return true;
    }
    return engine::OpenUrlInBrowser(page);
  };
  reopen.onClick.Listen(manager.Guard([m = &manager] { m->Reopen(); }));
  close.onClick.Listen(manager.Guard([m = &manager] { m->Close(); }));
  // Gives code outside the store a way to close the view; the caller receives the result of Close.
  // Keep holds the registration for the scene.
  parts.links.Keep(parts.links.tryCloseWebView.Provide([m = &manager] { return m->Close(); }));
  return manager;
}

}  // namespace

// Builds the pages first and then connects them, because a handler on one page often needs a
// component of another. Links inside a page are made by its own builder; this function adds the
// ones between pages.
void BuildStoreModule(SceneParts& parts) {
  // Taken by reference on purpose: the handlers made by the builders refer to this very struct,
  // and a copy would leave them with null entries.
  auto& pages = parts.services.AddComponent<StorePagesHolder>().pages;
  BuildStorePage(parts, parts.Page(ScreenType::Discounts, "Магазин"), pages);
  BuildProductPage(parts, parts.Page(ScreenType::ProductPage, "Товар"), pages);
  BuildCartFavPage(parts, parts.Page(ScreenType::CartFav, "Корзина"), pages);
  WebViewManager& webView = BuildWebView(parts);
  // If any page could not be built, the links between pages are left out altogether, since the
  // references below need every pointer to be set.
  if (!pages.store || !pages.product || !pages.cart || !pages.order || !pages.fav || !pages.tabs) return;

  UIController* hub = &parts.hub;
  ShopRequest& store = *pages.store;
  ShopProductPage& product = *pages.product;
  ShopCartPage& cart = *pages.cart;
  ShopCartOrder& order = *pages.order;
  ShopFavPage& fav = *pages.fav;
  CartFavTabs& tabs = *pages.tabs;
  PageWithSubPages* productPage = parts.FindPage(ScreenType::ProductPage);
  // One filler for the store, the favourites and the cart, so a product opens the same way from
  // all three. Scrolling up hides the position left by the previous product.
  auto fill = product.Guard([p = &product, productPage](const Json& record) {
    if (productPage) ScrollToTop(*productPage);
    p->Init(record);
  });
  auto toProduct = product.Guard([hub] { hub->ShowPage(ScreenType::ProductPage, false); });
  store.fillProduct = fill;
  fav.fillProduct = fill;
  cart.fillProduct = fill;
  // The store and the favourites raise this event before they call fillProduct, so the product
  // page is already showing when Init fills it.
  store.onOpenProduct.Listen(toProduct);
  fav.onOpenProduct.Listen(toProduct);
  cart.onOpenProduct.Listen(toProduct);
  // Chooses the section before the page opens. Without that, a page last left on the favourites
  // would open there instead of on the cart.
  auto toCart = tabs.Guard([hub, t = &tabs] {
    t->current = "cart";
    hub->ShowPage(ScreenType::CartFav, false);
  });
  auto toStore = store.Guard([hub] { hub->ShowPage(ScreenType::Discounts, false); });
  product.onOpenCart.Listen(toCart);
  product.onOpenStore.Listen(toStore);
  // Resets the section as well, so that the next visit to the cart page does not land on the order
  // that was just left.
  order.OnOpenStore.Listen(tabs.Guard([t = &tabs, toStore]() mutable {
    t->current = "cart";
    toStore();
  }));
  // Both live on the scene's nodes, so neither outlives the other.
  order.showWebView = [w = &webView](const std::string& url,
                                     std::function<void(const std::string&)> onPageLoaded) {
    return w->Show(url, std::move(onPageLoaded));
  };
  order.hideWebView = webView.Guard([w = &webView] { w->Hide(); });
  // Tells the order when the view is closed, so it can react to a user who ends the payment from
  // the overlay.
  webView.onClosed = order.Guard([o = &order] { o->OnCloseViewBtnPressed(); });
}

}  // namespace lumora
