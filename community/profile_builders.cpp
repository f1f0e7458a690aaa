/*
 * Builds the node trees of the profile view, the two subscription tabs and the black list, and
 * connects them to the request components that drive them. Each builder adds its request component
 * to a node and stores pointers to the labels, blocks and containers it creates in that
 * component's fields. Items whose number depends on a reply are not built up front: the builder
 * leaves a template function in the request, which runs it once per item. These templates capture
 * the theme by reference, so the caller's theme must outlive the component. Blocks that depend on
 * data start inactive, and the reply handlers switch them on.
 */
#include "community/profile_builders.h"

#include "community/profile_screens.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "ui/builders.h"

namespace lumora::profile_ui {
namespace {

using engine::Node;
using engine::RectTransform;

constexpr float kAvatar = 160;
// Also the height of the button that follows the photo tiles, so it lines up with them in the row.
constexpr float kTile = 196;
constexpr float kLineAvatar = 96;

// Both anchors and the pivot sit on the parent's top left corner. As the anchors coincide, the
// rect does not stretch with its parent and sizeDelta is its plain size.
RectTransform TopLeft() {
  RectTransform r;
  r.anchorMin = r.anchorMax = r.pivot = {0, 1};
  return r;
}

// A white card: a column with the theme's padding.
Node& Card(Node& parent, std::string name, const ui::Theme& theme) {
  auto& card = ui::AddColumn(parent, std::move(name), theme, theme.spacing,
                             {theme.padding, theme.padding, theme.padding, theme.padding});
  // The background goes on the column's own node, so it covers the padding as well as the children
  // and grows with them.
  card.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
  return card;
}

// Makes a fixed square node with a round background and an image loader. The loader belongs to the
// node; the caller gets its address through `loader`, which may be null if it is not needed.
Node& Avatar(Node& parent, std::string name, float side, ImageLoader** loader) {
  auto& node = parent.CreateChild(std::move(name));
  node.Rect() = TopLeft();
  node.Rect().sizeDelta = {side, side};
  // Minimum equals preferred and the flexible width is 0, so a layout group can neither squeeze
  // the square nor stretch it sideways.
  auto& el = node.AddComponent<engine::LayoutElement>();
  el.SetPreferredWidth(side);
  el.SetPreferredHeight(side);
  el.SetMinWidth(side);
  el.SetMinHeight(side);
  el.SetFlexibleWidth(0);
  // A radius of half the side makes the square a circle: 80 for a side of 160.
  node.AddComponent<engine::Image>(engine::Color{230, 226, 240, 255}).SetCornerRadius(side / 2);
  auto& l = node.AddComponent<ImageLoader>();
  l.keepOnDisable = true;
  l.roundCrop = true;  // a photo, not only its placeholder, is round
  if (loader) *loader = &l;
  return node;
}

// With a base width of 0 and a flexible share of 1, the buttons of a row split its width evenly
// whatever their captions: two get a half each.
engine::Button& HalfButton(Node& row, std::string name, std::string caption, const ui::Theme& theme,
                           bool primary) {
  auto& b = ui::AddButton(row, std::move(name), std::move(caption), theme, primary);
  ui::SetLayoutSize(b.GetNode(), 0, theme.buttonHeight, 1);
  return b;
}

// A counter: the number over its caption.
engine::Label& Counter(Node& row, std::string name, std::string caption, const ui::Theme& theme) {
  // The label starts at "0", which stays until a reply sets it. The returned reference is to the
  // number, since the caption does not change.
  auto& col = ui::AddColumn(row, std::move(name), theme, 2);
  ui::SetLayoutSize(col, 0, -1, 1);
  auto& value = ui::AddText(col, "Value", "0", ui::TitleStyle(theme).Align(engine::HAlign::Center));
  ui::AddText(col, "Caption", std::move(caption), ui::CaptionStyle(theme).Align(engine::HAlign::Center));
  return value;
}

}  // namespace

// The request component is added before the widgets, because the steps below fill its fields and
// capture its address. It sits on the view's root, above the nodes it points to. Its `comments`
// pointer is not set here, and the request works without it.
ProfileParts BuildProfileView(Node& content, const ui::Theme& theme) {
  ProfileParts parts;
  auto& view = ui::AddColumn(content, "ProfileView", theme, theme.spacing);
  parts.view = &view;
  auto& request = view.AddComponent<ShowProfileRequest>();
  parts.request = &request;

  auto& head = Card(view, "Head", theme);
  auto& top = ui::AddRow(head, "Top", theme);
  // Without this the row would stretch its children to its full height, and the avatar would lose
  // its square shape.
  top.GetComponent<engine::HorizontalLayoutGroup>()->SetChildForceExpandHeight(false);
  auto& avatar = Avatar(top, "Avatar", kAvatar, &request.Avatar);
  avatar.AddComponent<engine::Button>().onClick.Listen(request.Guard([r = &request] { r->OpenUserPhoto(); }));
  auto& names = ui::AddColumn(top, "Names", theme, theme.spacing / 2);
  ui::SetLayoutSize(names, 0, -1, 1);
  request.Name = &ui::AddText(names, "Name", "", ui::TitleStyle(theme));
  auto& counters = ui::AddRow(names, "Counters", theme);
  request.PlaysCount = &Counter(counters, "Plays", "Розыгрыши", theme);
  request.WinsCount = &Counter(counters, "Wins", "Победы", theme);
  request.GoodDealsCount = &Counter(counters, "GoodDeals", "Добрые дела", theme);

  auto& subs = ui::AddRow(head, "Subscription", theme);
  auto& subscribe = HalfButton(subs, "SubscribeBtn", "ПОДПИСАТЬСЯ", theme, true);
  subscribe.onClick.Listen(request.Guard([r = &request] { r->SubscribeUnsubscribe(); }));
  // The caption is the button's child named "Text". If there is none, the pointer stays null and
  // CheckSubscribeButtonStatus skips it.
  if (auto* text = subscribe.GetNode().Find("Text"))
    request.SubscribeCaptionText = text->GetComponent<engine::Label>();
  auto& write = HalfButton(subs, "WriteBtn", "НАПИСАТЬ", theme, false);
  write.onClick.Listen(request.Guard([r = &request] { r->SendMessage(); }));
  // The whole row is handed over, so both buttons disappear together when the profile is the
  // viewer's own.
  request.SubscriptionBlock = &subs;

  auto& insta = ui::AddRow(head, "Insta", theme);
  insta.GetComponent<engine::HorizontalLayoutGroup>()->SetChildAlignment(engine::ChildAlignment::MiddleLeft);
  auto& handle = ui::AddText(insta, "Handle", "", ui::BodyStyle(theme).Color(theme.primary));
  // The handle takes the width left over by the button, which keeps its fixed 220.
  ui::SetLayoutSize(handle.GetNode(), 0, -1, 1);
  request.InstaText = &handle;
  auto& open = ui::AddButton(insta, "OpenBtn", "Instagram", theme, false);
  ui::SetLayoutSize(open.GetNode(), 220, theme.buttonHeight, 0);
  open.onClick.Listen(request.Guard([r = &request] { r->OpenInstagram(); }));
  // Hidden until a profile reply brings a handle.
  insta.SetActive(false);
  request.InstaRow = &insta;

  // Makes one hidden card with a caption and a row for tiles. `block` receives the card, which the
  // request shows or hides as a whole; `row` receives the node that tiles are added to. Capturing
  // everything by reference is fine because the lambda is called only inside this function.
  auto tiles = [&](std::string name, std::string caption, Node** block, Node** row) {
    auto& card = Card(view, std::move(name), theme);
    ui::AddText(card, "Caption", std::move(caption), ui::BodyStyle(theme).Bold());
    auto& r = ui::AddRow(card, "Tiles", theme);
    auto* group = r.GetComponent<engine::HorizontalLayoutGroup>();
    // Tiles keep their own size; with forced expansion a single tile would be spread over the
    // whole row.
    group->SetChildForceExpandWidth(false);
    group->SetChildForceExpandHeight(false);
    card.SetActive(false);
    *block = &card;
    *row = &r;
  };
  tiles("Wins", "Выигрыши", &request.WinsBlock, &request.WinsContainer);
  tiles("Gallery", "Фотографии", &request.GalleryBlock, &request.PhotosContainer);
  // Kept in the request and run after this function has returned, so it may capture the theme but
  // none of the locals here.
  request.tileTemplate = [&theme](Node& row, const std::string& picture) -> Node& {
    auto& tile = ui::AddPanel(row, "Tile", TopLeft(), theme.secondary, 12);
    auto& el = tile.AddComponent<engine::LayoutElement>();
    el.SetPreferredWidth(kTile);
    el.SetPreferredHeight(kTile);
    el.SetFlexibleWidth(0);
    // The picture fills the tile and repeats its corner radius of 12, so the corners of the two
    // match.
    auto& pic = tile.CreateChild("Picture");
    pic.Rect() = RectTransform::Fill();
    pic.AddComponent<engine::Image>().SetCornerRadius(12);
    auto& loader = pic.AddComponent<ImageLoader>();
    loader.keepOnDisable = true;
    loader.LoadImage(picture);
    // No listener is added here: InitContent attaches it, because a win opens a popup and a photo
    // opens the gallery.
    tile.AddComponent<engine::Button>();
    return tile;
  };
  request.morePhotosTemplate = [&theme](Node& row) -> engine::Button& {
    auto& b = ui::AddButton(row, "MorePhotosBtn", "Ещё", theme, false);
    ui::SetLayoutSize(b.GetNode(), 140, kTile, 0);
    return b;
  };
  return parts;
}

// Builds both tabs over one shared list: the request refills the same container, whichever tab is
// current.
SubscriptionsParts BuildSubscriptionsView(Node& content, const ui::Theme& theme) {
  SubscriptionsParts parts;
  auto& view = ui::AddColumn(content, "SubscriptionsView", theme, theme.spacing);
  parts.view = &view;
  auto& request = view.AddComponent<GetSubscribtionsRequest>();
  parts.request = &request;
  auto& tabs = ui::AddRow(view, "Tabs", theme);
  // The first tab is drawn as the current one from the start; later the request recolours both
  // after each list reply.
  request.SubscriptionsTab = &HalfButton(tabs, "SubscriptionsTab", "Подписки", theme, true);
  request.SubscribersTab = &HalfButton(tabs, "SubscribersTab", "Подписчики", theme, false);
  request.SubscriptionsTab->onClick.Listen(request.Guard([r = &request] { r->ShowSubscribtions(); }));
  request.SubscribersTab->onClick.Listen(request.Guard([r = &request] { r->ShowSubscribers(); }));
  request.NoSubscriptions =
      &ui::AddEmptyState(view, "NoSubscriptions", "Откройте профиль пользователя и подпишитесь на него",
                         theme, "Вы пока ни на кого не подписаны");
  request.NoSubscribers =
      &ui::AddEmptyState(view, "NoSubscribers", "Пригласите друзей: их подписки появятся здесь", theme,
                         "У вас пока нет подписчиков");
  // Both stay hidden until a reply tells which list is empty, so neither message flashes while
  // loading.
  request.NoSubscriptions->SetActive(false);
  request.NoSubscribers->SetActive(false);
  request.Container = &ui::AddColumn(view, "Lines", theme, theme.spacing);
  // Returns a line whose widgets are all connected but whose texts are empty; the request then
  // calls SetData and sets the line's callbacks.
  request.lineTemplate = [&theme](Node& container) -> SubcribtionLineController& {
    auto& line = Card(container, "Line", theme);
    auto& c = line.AddComponent<SubcribtionLineController>();
    auto& row = ui::AddRow(line, "Row", theme);
    row.GetComponent<engine::HorizontalLayoutGroup>()->SetChildForceExpandHeight(false);
    auto& avatar = Avatar(row, "Avatar", kLineAvatar, &c.Avatar);
    // As a child of the avatar it is drawn over it, and its radius of 48 gives the same circle as
    // the 96 wide avatar.
    auto& ph = ui::AddPanel(avatar, "Placeholder", RectTransform::Fill(), theme.secondary, kLineAvatar / 2);
    c.Placeholder = &ph;
    // Set before SetData starts a load, so even a picture that is ready at once removes the
    // placeholder.
    c.Avatar->OnLoaded = c.Guard([l = &c] { l->OnAvatarLoaded(); });
    auto& texts = ui::AddColumn(row, "Texts", theme, 4);
    ui::SetLayoutSize(texts, 0, -1, 1);
    c.Name = &ui::AddText(texts, "Name", "", ui::BodyStyle(theme).Bold());
    // SetData puts a colour tag around the id in this label, which would otherwise show as plain
    // text.
    c.Name->SetRichText(true);
    c.City = &ui::AddText(texts, "City", "", ui::CaptionStyle(theme));
    auto& buttons = ui::AddRow(line, "Buttons", theme);
    auto& send = HalfButton(buttons, "SendMessageBtn", "Написать", theme, false);
    send.onClick.Listen(c.Guard([l = &c] { l->SendMessage(); }));
    c.SendMessageBtn = &send.GetNode();
    auto& sub = HalfButton(buttons, "SubscribeBtn", "Подписаться", theme, true);
    sub.onClick.Listen(c.Guard([l = &c] { l->OnSubscribe(); }));
    c.SubscribeBtn = &sub.GetNode();
    // Shares the row with the subscribe button; for each line the request shows exactly one of the
    // two.
    auto& dist = ui::AddText(buttons, "Distance", "Вы подписаны",
                             ui::CaptionStyle(theme).Align(engine::HAlign::Center, engine::VAlign::Middle));
    ui::SetLayoutSize(dist.GetNode(), 0, theme.buttonHeight, 1);
    c.distance = &dist.GetNode();
    line.AddComponent<engine::Button>().onClick.Listen(c.Guard([l = &c] { l->OnOpenProfile(); }));
    return c;
  };
  return parts;
}

// The component goes on `content` itself, not on a view node of its own. Respond looks up "Title"
// and "UnblockBtn" by name, so renaming them here breaks the lines. It also climbs from the button
// to the direct child of Container, so lines must be made directly in the container they are
// given.
GetBunnedUsers& BuildBlackList(Node& content, const ui::Theme& theme) {
  auto& list = content.AddComponent<GetBunnedUsers>();
  list.Empty = &ui::AddEmptyState(content, "Empty", "Здесь появятся пользователи, которых вы заблокируете",
                                  theme, "Чёрный список пуст");
  list.Empty->SetActive(false);
  list.Container = &ui::AddColumn(content, "Lines", theme, theme.spacing);
  list.lineTemplate = [&theme](Node& container) -> Node& {
    auto& line = Card(container, "Line", theme);
    auto& row = ui::AddRow(line, "Row", theme);
    row.GetComponent<engine::HorizontalLayoutGroup>()->SetChildAlignment(engine::ChildAlignment::MiddleLeft);
    auto& title = ui::AddText(row, "Title", "", ui::BodyStyle(theme));
    ui::SetLayoutSize(title.GetNode(), 0, -1, 1);
    // Its listener is added in Respond, which knows the user the line stands for.
    auto& unblock = ui::AddButton(row, "UnblockBtn", "Разблокировать", theme, false);
    ui::SetLayoutSize(unblock.GetNode(), 300, theme.buttonHeight, 0);
    return line;
  };
  return list;
}

}  // namespace lumora::profile_ui
