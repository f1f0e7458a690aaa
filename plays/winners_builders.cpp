/*
 * Builds the node trees of the winners page, of one winner line, of a won-play tile and of the
 * delivery form, and connects their widgets to the components that drive them. Nothing is
 * requested here: BuildWinnersPage hands GetWinners a line template and a marker template, and
 * GetWinners calls them when it lays out a reply. The tile and the form are returned as components
 * for the caller to fill. Stored callbacks keep a pointer or reference to the theme, so the theme
 * must outlive the nodes built with it.
 */
#include "plays/winners_builders.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "plays/delivery_request.h"
#include "plays/win_controller.h"
#include "plays/winners_page.h"
#include "ui/builders.h"

namespace lumora {
namespace {

using engine::Node;
using engine::RectTransform;

// Both anchors are the same point, so sizeDelta is the size itself and the box does not stretch
// with its parent.
RectTransform Box(float x, float y, float w, float h) {
  RectTransform r;
  r.anchorMin = r.anchorMax = {0, 0};
  r.pivot = {0, 0};
  r.anchoredPosition = {x, y};
  r.sizeDelta = {w, h};
  return r;
}

// A one-line row of the form (a field), as tall as a button.
Node& Row(Node& content, std::string name, float height) {
  auto& row = content.CreateChild(std::move(name));
  row.Rect() = RectTransform::Fill();
  row.AddComponent<engine::LayoutElement>().SetPreferredHeight(height);
  return row;
}

// The InputField sits on the row itself, so hiding the field's node, as the delivery toggle does,
// hides the whole row.
engine::InputField& Field(Node& content, const std::string& name, const std::string& placeholder,
                          engine::InputField::ContentType type, const ui::Theme& theme) {
  auto& row = Row(content, name, theme.buttonHeight);
  row.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
  row.GetComponent<engine::Image>()->SetBorder(theme.textMuted, 2);
  auto& field = ui::AddFieldLabels(row.AddComponent<engine::InputField>(), row, placeholder, theme);
  field.SetContentType(type);
  // The content type alone picks the limit: Standard text gets 64 characters, any other type 10,
  // so of the delivery fields Zip takes at most 10.
  field.SetCharacterLimit(type == engine::InputField::ContentType::Standard ? 64 : 10);
  return field;
}

}  // namespace

// The line comes back empty; InitwinnerData fills it later. The texts run down the column in the
// order they are created here.
WinnerLine& BuildWinnerLine(Node& container, const ui::Theme& theme, const WinnersLayout& layout) {
  auto& node =
      ui::AddPanel(container, "Line", ui::TopBar(layout.itemHeight), theme.surface, theme.cornerRadius);
  // The width is relative to the container: with a padding of 20, a 720 wide container leaves a
  // 680 wide line. GetWinners::InitWinners rewrites the anchors, the position and the height, but
  // leaves this value alone.
  node.Rect().sizeDelta.x = -2 * theme.padding;
  auto& line = node.AddComponent<WinnerLine>();
  auto& tap = node.AddComponent<engine::Button>();
  tap.onClick.Listen(line.Guard([l = &line] { l->OnOpenProfile(); }));

  // The texts run down a column beside the photo; the left padding keeps the photo's place.
  const float pad = theme.padding;
  auto& column = node.AddComponent<engine::VerticalLayoutGroup>();
  // With a padding of 20 and a photoSide of 150 the texts start at 190: the photo covers 20 to 170
  // and 20 more stay free.
  column.SetPadding({pad * 2 + layout.photoSide, pad, pad, pad});
  column.SetSpacing(theme.spacing / 2);
  column.SetChildForceExpandHeight(false);

  auto& photo = node.CreateChild("Photo");
  photo.Rect() = Box(pad, pad, layout.photoSide, layout.photoSide);
  // Photo is a child of the column's node, so without this the column would stack it with the
  // texts instead of leaving it at its box.
  photo.AddComponent<engine::LayoutElement>().SetIgnoreLayout(true);
  // Half the side as radius makes a circle, 75 for a side of 150; Blur uses the same radius to
  // cover it exactly.
  photo.AddComponent<engine::Image>().SetCornerRadius(layout.photoSide / 2);
  auto& loader = photo.AddComponent<ImageLoader>();
  loader.roundCrop = true;
  loader.keepOnDisable = true;  // scrolling past a line keeps its photo
  auto& blur = ui::AddPanel(photo, "Blur", RectTransform::Fill(), theme.secondary, layout.photoSide / 2);
  line.Image = &loader;
  line.bluredImage = blur.GetComponent<engine::Image>();
  line.blured = {{214, 200, 236, 255}, {200, 222, 240, 255}, {236, 214, 222, 255}, {214, 236, 214, 255}};
  loader.OnLoaded = line.Guard([l = &line] { l->OnPhotoLoaded(); });

  line.Name = &ui::AddText(node, "Name", "", ui::BodyStyle(theme).Bold());
  line.Prize = &ui::AddText(node, "Prize", "", ui::CaptionStyle(theme).Color(theme.text));
  line.Date = &ui::AddText(node, "Date", "", ui::CaptionStyle(theme));

  // The links and the message button share the row side by side, each as wide as its caption
  // needs; the links that do not fit go on to rows below (WinnerLine::FlowLinks).
  auto linksRow = [&theme](Node& parent, const std::string& name) -> Node& {
    auto& row = ui::AddRow(parent, name, theme);
    ui::SetLayoutSize(row, -1, -1).SetFlexibleHeight(0);  // a spare height stays below the row
    row.GetComponent<engine::HorizontalLayoutGroup>()->SetChildForceExpandWidth(false);
    return row;
  };
  auto& links = linksRow(node, "Links");
  line.linksRowTemplate = linksRow;
  const float linkHeight = 56;
  auto sharedButton = [&theme, linkHeight](engine::Button& b) {
    auto& n = b.GetNode();
    // A layout group on the button itself makes its preferred width follow the caption plus the
    // padding at both sides, which is the width WinnerLine::FlowLinks measures.
    auto& fit = n.AddComponent<engine::HorizontalLayoutGroup>();
    fit.SetPadding({theme.spacing, theme.spacing, 0, 0});
    ui::SetLayoutSize(n, -1, linkHeight, 0).SetMinHeight(linkHeight);
    if (auto* text = n.Find("Text")) {
      if (auto* label = text->GetComponent<engine::Label>()) {
        label->SetWrap(false);
        label->SetFontSize(theme.captionSize);
      }
    }
  };
  // The message button is the first child made in the row. WinnerLine::InitLinks puts each site
  // button just before the last child, so this one has to stay last for the links to come ahead of
  // it.
  auto& send = ui::AddButton(links, "SendMessageBtn", "Написать", theme, false);
  sharedButton(send);
  send.onClick.Listen(line.Guard([l = &line] { l->SendMessage(); }));
  line.links = &links;
  line.SendMessageBtn = &send;
  line.linkTemplate = [sharedButton, th = &theme](Node& row, const std::string& site) -> Node& {
    auto& b = ui::AddButton(row, site.empty() ? "Link" : site, site, *th, false);
    sharedButton(b);
    return b.GetNode();
  };
  return line;
}

WinnersPageParts BuildWinnersPage(Node& page, const ui::Theme& theme, const WinnersLayout& layout) {
  WinnersPageParts parts;
  // The titled page's list is a layout list; the winners list places its own lines.
  if (Node* old = page.Find("Scroll")) {
    // Destroy takes effect only later, so the old list gives up its name first; otherwise a search
    // for Scroll could still find it beside the new one made below.
    old->SetName("OldScroll");
    old->SetActive(false);
    old->Destroy();
  }

  // Below the page's title the page is a column: the user's wins (when there are any), then the
  // list, which takes what is left down to the page's bottom edge.
  auto& column = page.AddComponent<engine::VerticalLayoutGroup>();
  // Twice the title size is left free at the top, because Title is taken out of the column and
  // keeps its own place.
  column.SetPadding({0, 0, theme.titleSize * 2, 0});
  column.SetChildForceExpandHeight(false);
  if (Node* title = page.Find("Title")) title->AddComponent<engine::LayoutElement>().SetIgnoreLayout(true);

  auto& mine = ui::AddColumn(page, "MyWins", theme, theme.spacing / 2,
                             {theme.padding, theme.padding, 0, theme.spacing});
  ui::AddText(mine, "Caption", "Ваши выигрыши", ui::CaptionStyle(theme));
  auto& row = ui::AddRow(mine, "Row", theme);
  row.GetComponent<engine::HorizontalLayoutGroup>()->SetChildForceExpandHeight(false);
  mine.SetActive(false);
  parts.myWins = &mine;
  parts.myWinsRow = &row;

  auto& view = page.CreateChild("Scroll");
  view.Rect() = ui::TopBar(0);
  ui::SetLayoutSize(view, -1, 0).SetFlexibleHeight(1);
  view.AddComponent<engine::Image>().SetFillHidden(true);
  view.AddComponent<engine::RectMask>();
  // The content has no layout group: GetWinners::InitWinners places each line by hand and sets
  // this node's height, which starts at 0.
  auto& content = view.CreateChild("Content");
  content.Rect() = ui::TopBar(0);
  auto& scroll = view.AddComponent<WinnersScrollRect>();
  scroll.SetContent(&content);
  scroll.SetHorizontal(false);
  parts.scroll = &view;

  auto& empty = ui::AddLabel(page, "NoWinners", "Победителей пока нет",
                             ui::TextStyle{.size = theme.bodySize,
                                           .color = theme.textMuted,
                                           .h = engine::HAlign::Center,
                                           .v = engine::VAlign::Middle},
                             ui::Centered(600, 120));
  empty.GetNode().AddComponent<engine::LayoutElement>().SetIgnoreLayout(true);  // over the empty list
  empty.GetNode().SetActive(false);

  auto& winners = page.AddComponent<GetWinners>();
  winners.scroll = &scroll;
  winners.container = &content;
  // This is the least height of a line, not a fixed one: GetWinners::LineHeight lets a line grow
  // with its texts and links.
  winners.itemHeight = layout.itemHeight;
  winners.dist = layout.dist;
  winners.noWinners = &empty.GetNode();
  const ui::Theme* th = &theme;
  // The layout is copied because the argument may be a temporary, as the default {} is, and would
  // be gone when a reply arrives.
  WinnersLayout lay = layout;
  winners.lineTemplate = [th, lay](Node& container) -> WinnerLine& {
    return BuildWinnerLine(container, *th, lay);
  };
  winners.nextWinersPrefag = [th, lay](Node& container, bool next) -> Node& {
    auto& marker = container.CreateChild(next ? "NextWinners" : "PrevWinners");
    marker.Rect() = ui::TopBar(lay.markerHeight);
    ui::AddLabel(marker, "Text",
                 next ? "Потяните вверх, чтобы увидеть следующих" : "Потяните вниз, чтобы вернуться",
                 ui::TextStyle{.size = th->captionSize,
                               .color = th->textMuted,
                               .h = engine::HAlign::Center,
                               .v = engine::VAlign::Middle});
    return marker;
  };
  parts.request = &winners;
  return parts;
}

WinController& BuildWinTile(Node& row, const std::string& playId, const ui::Theme& theme,
                            const WinnersLayout& layout) {
  // With the default layout h is 170 - 34 = 136. The photo then gets 136 - 24 = 112 a side and
  // covers 12 to 124, and the column's left padding of 136 leaves a gap of 12 before the title.
  const float h = layout.myWinsHeight - 34;
  const float inset = 12;
  auto& node = ui::AddPanel(row, "Win" + playId, ui::Centered(layout.winTileWidth, h), theme.secondary,
                            theme.cornerRadius);
  // A fixed tile (the row does not squeeze it): the title and the button run down a column
  // beside the photo, whose place the left padding keeps.
  auto& element = ui::SetLayoutSize(node, layout.winTileWidth, h, 0);
  element.SetMinWidth(layout.winTileWidth);
  element.SetMinHeight(h);
  element.SetFlexibleHeight(0);
  auto& column = node.AddComponent<engine::VerticalLayoutGroup>();
  column.SetPadding({h, inset, inset, inset});
  column.SetSpacing(theme.spacing / 2);
  column.SetChildForceExpandHeight(false);
  auto& tile = node.AddComponent<WinController>();
  tile.playId = playId;
  auto& photo = node.CreateChild("Photo");
  photo.Rect() = Box(inset, inset, h - 2 * inset, h - 2 * inset);
  photo.AddComponent<engine::LayoutElement>().SetIgnoreLayout(true);
  photo.AddComponent<engine::Image>().SetCornerRadius(inset);
  tile.Photo = &photo.AddComponent<ImageLoader>();
  auto& title = ui::AddText(node, "Title", "", ui::CaptionStyle(theme).Color(theme.onSecondary));
  title.SetMaxLines(2);  // the tile keeps its size
  // The title takes the spare height, which keeps the button at the tile's bottom however short
  // the title is.
  ui::SetLayoutSize(title.GetNode(), -1, -1).SetFlexibleHeight(1);
  tile.Title = &title;
  auto& button = ui::AddButton(node, "DeliveryBtn", "Доставка", theme);
  ui::SetLayoutSize(button.GetNode(), -1, 52).SetMinHeight(52);
  button.onClick.Listen(tile.Guard([t = &tile] { t->OnClick(); }));
  return tile;
}

DeliveryRequest& BuildDeliveryForm(Node& page, const ui::Theme& theme) {
  auto& delivery = page.AddComponent<DeliveryRequest>();
  // The page's list is a scrolling column that ends at the page's bottom edge, above the menu:
  // the form only adds rows to it, so a long form scrolls to its button.
  Node* content = page.Find("Scroll/Content");
  // The component is returned even without a list, so the caller can still connect its callbacks,
  // but no widget has been stored in it.
  if (!content) {
    engine::Log("[LOG][DELIVERY] the delivery page has no list");
    return delivery;
  }
  ui::AddText(*content, "Hint", "Укажите, как Вы хотите получить приз", ui::BodyStyle(theme));

  auto& byPost = ui::AddRow(*content, "ByPost", theme, theme.spacing,
                            {theme.padding, theme.padding, theme.spacing, theme.spacing});
  auto& byPostRow = *byPost.GetComponent<engine::HorizontalLayoutGroup>();
  byPostRow.SetChildForceExpandHeight(false);
  byPostRow.SetChildAlignment(engine::ChildAlignment::MiddleLeft);
  byPost.AddComponent<engine::LayoutElement>().SetMinHeight(theme.buttonHeight);
  byPost.AddComponent<engine::Image>(theme.secondary).SetCornerRadius(theme.cornerRadius);
  auto& toggle = byPost.AddComponent<engine::Toggle>();
  auto& caption =
      ui::AddText(byPost, "Text", "Доставка почтой", ui::BodyStyle(theme).Color(theme.onSecondary));
  // The caption takes the width that remains, which pushes the 40 wide check mark to the row's far
  // end.
  ui::SetLayoutSize(caption.GetNode(), 0, -1, 1);
  auto& check = ui::AddPanel(byPost, "Check", ui::Centered(40, 40), theme.primary, 20);
  ui::SetLayoutSize(check, 40, 40).SetMinWidth(40);
  toggle.SetCheckmark(&check);
  ui::AddText(*content, "SelfPickup", "Без отметки — заберу приз сам", ui::CaptionStyle(theme));

  using CT = engine::InputField::ContentType;
  delivery.ByPost = &toggle;
  delivery.City = &Field(*content, "City", "Город", CT::Standard, theme);
  delivery.Str = &Field(*content, "Str", "Улица", CT::Standard, theme);
  delivery.Building = &Field(*content, "Building", "Дом", CT::Standard, theme);
  delivery.Block = &Field(*content, "Block", "Корпус", CT::Standard, theme);
  delivery.Apart = &Field(*content, "Apart", "Квартира", CT::Standard, theme);
  delivery.Zip = &Field(*content, "Zip", "Индекс", CT::IntegerNumber, theme);
  auto& orderRow = ui::AddRow(*content, "Order", theme);
  auto& order = ui::AddButton(orderRow, "OrderBtn", "Заказать доставку", theme);
  ui::SetLayoutSize(order.GetNode(), 0, theme.buttonHeight, 1);
  order.onClick.Listen(delivery.Guard([d = &delivery] { d->MakeRequest(); }));
  delivery.OrderBtn = &order;
  // The address matters only by post.
  toggle.onValueChanged.Listen(delivery.Guard([d = &delivery](bool on) {
    for (auto* field : {d->City, d->Str, d->Building, d->Block, d->Apart, d->Zip})
      if (field) field->GetNode().SetActive(on);
  }));
  // Set without calling the listener above: the fields were just created active, which already
  // matches the switched-on state.
  toggle.SetIsOnWithoutNotify(true);
  return delivery;
}

}  // namespace lumora
