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

RectTransform Box(float x, float y, float w, float h) {
  RectTransform r;
  r.anchorMin = r.anchorMax = {0, 0};
  r.pivot = {0, 0};
  r.anchoredPosition = {x, y};
  r.sizeDelta = {w, h};
  return r;
}

// A row of the form's vertical list.
Node& Row(Node& content, std::string name, float height) {
  auto& row = content.CreateChild(std::move(name));
  row.Rect() = RectTransform::Fill();
  row.AddComponent<engine::LayoutElement>().SetPreferredHeight(height);
  return row;
}

engine::InputField& Field(Node& content, const std::string& name, const std::string& placeholder,
                          engine::InputField::ContentType type, const ui::Theme& theme) {
  auto& row = Row(content, name, theme.buttonHeight);
  row.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
  row.GetComponent<engine::Image>()->SetBorder(theme.textMuted, 2);
  auto& field = row.AddComponent<engine::InputField>();
  auto& text = ui::AddLabel(row, "Text", "", theme.bodySize, theme.text, engine::HAlign::Left,
                            engine::VAlign::Middle, RectTransform::Fill(theme.padding, 0, theme.padding, 0));
  auto& hint = ui::AddLabel(row, "Placeholder", placeholder, theme.bodySize, theme.textMuted, engine::HAlign::Left,
                            engine::VAlign::Middle, RectTransform::Fill(theme.padding, 0, theme.padding, 0));
  field.SetTextComponent(&text);
  field.SetPlaceholder(&hint.GetNode());
  field.SetContentType(type);
  field.SetCharacterLimit(type == engine::InputField::ContentType::Standard ? 64 : 10);
  return field;
}

}  // namespace

WinnerLine& BuildWinnerLine(Node& container, const ui::Theme& theme, const WinnersLayout& layout) {
  auto& node = ui::AddPanel(container, "Line", ui::TopBar(layout.itemHeight), theme.surface, theme.cornerRadius);
  node.Rect().sizeDelta.x = -2 * theme.padding;
  auto& line = node.AddComponent<WinnerLine>();
  auto& tap = node.AddComponent<engine::Button>();
  tap.onClick.Listen(line.Guard([l = &line] { l->OnOpenProfile(); }));

  const float pad = theme.padding;
  auto& photo = node.CreateChild("Photo");
  photo.Rect() = Box(pad, pad, layout.photoSide, layout.photoSide);
  photo.AddComponent<engine::Image>().SetCornerRadius(layout.photoSide / 2);
  auto& loader = photo.AddComponent<ImageLoader>();
  loader.keepOnDisable = true;  // scrolling past a line keeps its photo
  auto& blur = ui::AddPanel(photo, "Blur", RectTransform::Fill(), theme.secondary, layout.photoSide / 2);
  line.Image = &loader;
  line.bluredImage = blur.GetComponent<engine::Image>();
  line.blured = {{214, 200, 236, 255}, {200, 222, 240, 255}, {236, 214, 222, 255}, {214, 236, 214, 255}};
  loader.OnLoaded = line.Guard([l = &line] { l->OnPhotoLoaded(); });

  const float textX = pad * 2 + layout.photoSide;
  auto text = [&](const char* name, float y, float h, float size, engine::Color color) -> engine::Label& {
    RectTransform r = ui::TopBar(h);
    r.anchoredPosition = {(textX - pad) / 2, y};
    r.sizeDelta.x = -textX - pad;
    auto& label = ui::AddLabel(node, name, "", size, color, engine::HAlign::Left, engine::VAlign::Top, r);
    label.SetWrap(true);
    label.SetRaycastTarget(false);
    return label;
  };
  line.Name = &text("Name", pad, 76, theme.bodySize, theme.text);
  line.Name->SetBold(true);
  line.Name->SetMaxLines(2);
  line.Prize = &text("Prize", pad + 80, 64, theme.captionSize, theme.text);
  line.Prize->SetMaxLines(2);
  line.Date = &text("Date", pad + 146, 30, theme.captionSize, theme.textMuted);

  auto& links = node.CreateChild("Links");
  RectTransform lr = ui::BottomBar(56);
  lr.anchoredPosition = {(textX - pad) / 2, -pad / 2};
  lr.sizeDelta.x = -textX - pad;
  links.Rect() = lr;
  auto& group = links.AddComponent<engine::HorizontalLayoutGroup>();
  group.SetSpacing(theme.spacing);
  group.SetChildControlWidth(true);
  group.SetChildControlHeight(true);
  group.SetChildForceExpandWidth(false);
  auto& send = ui::AddButton(links, "SendMessageBtn", "Написать", theme, false);
  send.GetNode().AddComponent<engine::LayoutElement>().SetPreferredWidth(170);
  send.onClick.Listen(line.Guard([l = &line] { l->SendMessage(); }));
  line.links = &links;
  line.SendMessageBtn = &send;
  const ui::Theme* th = &theme;
  line.linkTemplate = [th](Node& row, const std::string& site) -> Node& {
    auto& b = ui::AddButton(row, site.empty() ? "Link" : site, site, *th, false);
    b.GetNode().AddComponent<engine::LayoutElement>().SetPreferredWidth(150);
    return b.GetNode();
  };
  return line;
}

WinnersPageParts BuildWinnersPage(Node& page, const ui::Theme& theme, const WinnersLayout& layout) {
  WinnersPageParts parts;
  const float top = theme.titleSize * 2;
  // The titled page's list is a layout list; the winners list places its own lines.
  if (Node* old = page.Find("Scroll")) {
    old->SetName("OldScroll");
    old->SetActive(false);
    old->Destroy();
  }

  auto& mine = page.CreateChild("MyWins");
  mine.Rect() = ui::TopBar(layout.myWinsHeight);
  mine.Rect().anchoredPosition.y = top;
  ui::AddLabel(mine, "Caption", "Ваши выигрыши", theme.captionSize, theme.textMuted, engine::HAlign::Left,
               engine::VAlign::Middle, [&] {
                 RectTransform r = ui::TopBar(30);
                 r.sizeDelta.x = -2 * theme.padding;
                 return r;
               }());
  auto& row = mine.CreateChild("Row");
  row.Rect() = RectTransform::Fill(theme.padding, 34, theme.padding, 0);
  auto& rowGroup = row.AddComponent<engine::HorizontalLayoutGroup>();
  rowGroup.SetSpacing(theme.spacing);
  rowGroup.SetChildForceExpandWidth(false);
  mine.SetActive(false);
  parts.myWins = &mine;
  parts.myWinsRow = &row;

  auto& view = page.CreateChild("Scroll");
  view.Rect() = RectTransform::Fill(0, top, 0, 0);
  view.AddComponent<engine::Image>().SetFillHidden(true);
  view.AddComponent<engine::RectMask>();
  auto& content = view.CreateChild("Content");
  content.Rect() = ui::TopBar(0);
  auto& scroll = view.AddComponent<WinnersScrollRect>();
  scroll.SetContent(&content);
  scroll.SetHorizontal(false);
  parts.scroll = &view;

  auto& empty = ui::AddLabel(page, "NoWinners", "Победителей пока нет", theme.bodySize, theme.textMuted,
                             engine::HAlign::Center, engine::VAlign::Middle, ui::Centered(600, 120));
  empty.GetNode().SetActive(false);

  auto& winners = page.AddComponent<GetWinners>();
  winners.scroll = &scroll;
  winners.container = &content;
  winners.itemHeight = layout.itemHeight;
  winners.dist = layout.dist;
  winners.noWinners = &empty.GetNode();
  const ui::Theme* th = &theme;
  WinnersLayout lay = layout;
  winners.lineTemplate = [th, lay](Node& container) -> WinnerLine& { return BuildWinnerLine(container, *th, lay); };
  winners.nextWinersPrefag = [th, lay](Node& container, bool next) -> Node& {
    auto& marker = container.CreateChild(next ? "NextWinners" : "PrevWinners");
    marker.Rect() = ui::TopBar(lay.markerHeight);
    ui::AddLabel(marker, "Text", next ? "Потяните вверх, чтобы увидеть следующих" : "Потяните вниз, чтобы вернуться",
                 th->captionSize, th->textMuted);
    return marker;
  };
  parts.request = &winners;
  return parts;
}

WinController& BuildWinTile(Node& row, const std::string& playId, const ui::Theme& theme,
                            const WinnersLayout& layout) {
  const float h = layout.myWinsHeight - 34;
  auto& node = ui::AddPanel(row, "Win" + playId, Box(0, 0, layout.winTileWidth, h), theme.secondary,
                            theme.cornerRadius);
  auto& element = node.AddComponent<engine::LayoutElement>();
  element.SetPreferredWidth(layout.winTileWidth);
  element.SetPreferredHeight(h);
  auto& tile = node.AddComponent<WinController>();
  tile.playId = playId;
  auto& photo = node.CreateChild("Photo");
  photo.Rect() = Box(12, 12, h - 24, h - 24);
  photo.AddComponent<engine::Image>().SetCornerRadius(12);
  tile.Photo = &photo.AddComponent<ImageLoader>();
  const float x = h;
  auto& title = ui::AddLabel(node, "Title", "", theme.captionSize, theme.onSecondary, engine::HAlign::Left,
                             engine::VAlign::Top, Box(x, 10, layout.winTileWidth - x - 10, 56));
  title.SetWrap(true);
  title.SetMaxLines(2);
  tile.Title = &title;
  auto& button = ui::AddButton(node, "DeliveryBtn", "Доставка", theme);
  button.GetNode().Rect() = Box(x, h - 62, layout.winTileWidth - x - 12, 52);
  button.onClick.Listen(tile.Guard([t = &tile] { t->OnClick(); }));
  return tile;
}

DeliveryRequest& BuildDeliveryForm(Node& page, const ui::Theme& theme) {
  auto& delivery = page.AddComponent<DeliveryRequest>();
  Node* content = page.Find("Scroll/Content");
  if (!content) {
    engine::Log("[LOG][DELIVERY] the delivery page has no list");
    return delivery;
  }
  auto& hint = Row(*content, "Hint", 90).AddComponent<engine::Label>(
      "Укажите, как Вы хотите получить приз", theme.bodySize, theme.text);
  hint.SetWrap(true);
  auto& byPost = Row(*content, "ByPost", theme.buttonHeight);
  byPost.AddComponent<engine::Image>(theme.secondary).SetCornerRadius(theme.cornerRadius);
  auto& toggle = byPost.AddComponent<engine::Toggle>();
  RectTransform markRect;
  markRect.anchorMin = markRect.anchorMax = {1, 0.5f};
  markRect.pivot = {1, 0.5f};
  markRect.anchoredPosition = {-theme.padding, 0};
  markRect.sizeDelta = {40, 40};
  toggle.SetCheckmark(&ui::AddPanel(byPost, "Check", markRect, theme.primary, 20));
  ui::AddLabel(byPost, "Text", "Доставка почтой", theme.bodySize, theme.onSecondary, engine::HAlign::Left,
               engine::VAlign::Middle, RectTransform::Fill(theme.padding, 0, 90, 0));
  auto& pickup = Row(*content, "SelfPickup", 60).AddComponent<engine::Label>(
      "Без отметки — заберу приз сам", theme.captionSize, theme.textMuted);
  pickup.SetWrap(true);

  using CT = engine::InputField::ContentType;
  delivery.ByPost = &toggle;
  delivery.City = &Field(*content, "City", "Город", CT::Standard, theme);
  delivery.Str = &Field(*content, "Str", "Улица", CT::Standard, theme);
  delivery.Building = &Field(*content, "Building", "Дом", CT::Standard, theme);
  delivery.Block = &Field(*content, "Block", "Корпус", CT::Standard, theme);
  delivery.Apart = &Field(*content, "Apart", "Квартира", CT::Standard, theme);
  delivery.Zip = &Field(*content, "Zip", "Индекс", CT::IntegerNumber, theme);
  auto& orderRow = Row(*content, "Order", theme.buttonHeight);
  auto& order = ui::AddButton(orderRow, "OrderBtn", "Заказать доставку", theme);
  order.GetNode().Rect() = RectTransform::Fill();
  order.onClick.Listen(delivery.Guard([d = &delivery] { d->MakeRequest(); }));
  delivery.OrderBtn = &order;
  // The address matters only by post.
  toggle.onValueChanged.Listen(delivery.Guard([d = &delivery](bool on) {
    for (auto* field : {d->City, d->Str, d->Building, d->Block, d->Apart, d->Zip})
      if (field) field->GetNode().SetActive(on);
  }));
  toggle.SetIsOnWithoutNotify(true);
  return delivery;
}

}  // namespace lumora
