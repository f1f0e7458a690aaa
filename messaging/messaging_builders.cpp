/*
 * Builds the node trees of the messaging screens and puts onto them the controllers that run them.
 * A builder creates the fixed parts at once, hands their nodes and labels to the controller's
 * fields and wires button clicks through a Guard of the component they call. Repeated parts, such
 * as chat lines, message cards and news cards, are left as template functions that the controller
 * calls later, when it has data. Those templates hold the theme by reference, so the theme must
 * outlive every controller built with it. Callers may still wrap a template after the builder
 * returns, as the rows do not exist yet.
 */
#include "messaging/messaging_builders.h"

#include "engine/core/node.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "messaging/chats.h"
#include "messaging/messages_page.h"
#include "messaging/news.h"
#include "messaging/writers.h"
#include "ui/builders.h"
#include "ui/pickers.h"

namespace lumora::messaging_ui {
namespace {

using engine::Node;
using engine::RectTransform;

// Side of the square avatar. Half of it, 48, serves as the corner radius, which turns the square
// into a circle.
constexpr float kAvatar = 96;
// Height of the chat's send bar. The message scroll area ends this far above the page's bottom, so
// both uses must keep the same value.
constexpr float kSendBox = 150;

// Both anchors and the pivot share one point, so the rect does not stretch with its parent.
RectTransform TopLeft() {
  RectTransform r;
  r.anchorMin = r.anchorMax = r.pivot = {0, 1};
  return r;
}

// A negative spacing, the default, stands for half the theme's spacing: with a theme spacing of 16
// the rows are 8 apart. An explicit 0 is kept as 0, since only values below zero pick the default.
Node& Card(Node& parent, std::string name, const ui::Theme& theme, float spacing = -1) {
  auto& card = ui::AddColumn(parent, std::move(name), theme, spacing < 0 ? theme.spacing / 2 : spacing,
                             {theme.padding, theme.padding, theme.padding, theme.padding});
  card.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
  return card;
}

// A text box of a fixed height: long texts scroll inside it.
engine::InputField& AddInput(Node& parent, std::string name, const char* placeholder, float height,
                             const ui::Theme& theme) {
  // The panel fills its parent by anchors, but inside a layout group the requested size counts. A
  // caller may set that size again afterwards, as BuildChat does to let the input take the free
  // width.
  auto& node =
      ui::AddPanel(parent, std::move(name), RectTransform::Fill(), theme.background, theme.cornerRadius / 2);
  ui::SetLayoutSize(node, -1, height);
  auto& input = node.AddComponent<engine::InputField>();
  input.SetLineType(engine::InputField::LineType::MultiLineNewline);
  // One style and one set of insets serve both the typed text and the placeholder, so the first
  // typed letter appears exactly where the hint stood.
  const ui::TextStyle style{.size = theme.captionSize + 2, .color = theme.text};
  auto& text = ui::AddLabel(node, "Text", "", style, RectTransform::Fill(16, 12, 16, 12));
  // What the user types is plain text: with rich text on, tags in it would be taken as formatting
  // and vanish from view.
  text.SetRichText(false);
  text.SetTruncateVertically(true);
  input.SetTextComponent(&text);
  auto& hint = ui::AddLabel(node, "Placeholder", placeholder, style.Color(theme.textMuted),
                            RectTransform::Fill(16, 12, 16, 12));
  input.SetPlaceholder(&hint.GetNode());
  return input;
}

// Zero width plus a flexible share of 1 makes the buttons of a row split it evenly, whatever the
// length of their captions. Three buttons in 600 units of free width get 200 each.
engine::Button& Shared(engine::Button& b, const ui::Theme& theme) {
  ui::SetLayoutSize(b.GetNode(), 0, theme.buttonHeight, 1);
  return b;
}

}  // namespace

// The corner radius is half the side, which makes the panel a circle. Its label must stay a child
// named "Text", because the notifications setup looks it up by that name to write the count. The
// badge starts empty and inactive; whoever receives it decides when to show it.
engine::Node& AddBadge(Node& owner, const ui::Theme& theme, BadgePlace place) {
  const float side = place == BadgePlace::BesideIcon ? 22.0f : 40.0f;
  auto& badge = ui::AddPanel(owner, "Badge", ui::Centered(side, side), theme.live, side / 2);
  auto& r = badge.Rect();
  switch (place) {
    // Anchor and pivot are both the top right corner, so the 4 unit offset keeps the whole badge
    // inside the owner.
    case BadgePlace::Inside:
      r.anchorMin = r.anchorMax = r.pivot = {1, 0};
      r.anchoredPosition = {-4, 4};
      break;
    case BadgePlace::Corner:  // on the corner, clear of a short caption
      r.anchorMin = r.anchorMax = {1, 0};
      // Here the pivot is the badge's centre, placed 6 units in from the corner. With a side of 40
      // the radius is 20, so the badge sticks out 14 units above and to the right of the owner.
      r.pivot = {0.5f, 0.5f};
      r.anchoredPosition = {-6, 6};
      break;
    case BadgePlace::BesideIcon:  // at the top right of an icon centred in its cell
      // The offset starts at the middle of the cell and grows with the icon. For an icon of 40 the
      // badge begins 14 units right of the centre, so it covers the last 6 units of the icon's
      // right half.
      r.anchorMin = r.anchorMax = {0.5f, 0};
      r.pivot = {0, 0};
      r.anchoredPosition = {theme.iconSize * 0.35f, 6};
      break;
  }
  // Each placement gives both anchors the same point, so sizeDelta is the badge's full size and
  // not a margin against the owner.
  r.sizeDelta = {side, side};
  auto* el = &badge.AddComponent<engine::LayoutElement>();
  // The owner may arrange its children in a layout group, which would otherwise treat the badge as
  // one more item and override the position set above.
  el->SetIgnoreLayout(true);
  ui::AddLabel(badge, "Text", "",
               ui::TextStyle{.size = theme.captionSize - 4,
                             .color = theme.onPrimary,
                             .h = engine::HAlign::Center,
                             .v = engine::VAlign::Middle})
      .SetBold(true);
  badge.SetActive(false);
  return badge;
}

// The title band is twice the title size. The button is 16 lower than the band and starts 8 below
// its top, leaving 8 free on both sides: a title size of 40 gives a band of 80 and a button from 8
// to 72.
engine::Button& AddTitleButton(Node& page, const char* name, const char* caption, const ui::Theme& theme) {
  const float band = theme.titleSize * 2;
  auto& b = ui::AddButton(page, name, caption, theme, false);
  auto& r = b.GetNode().Rect();
  r.anchorMin = r.anchorMax = r.pivot = {1, 0};
  r.sizeDelta = {150, band - 16};
  r.anchoredPosition = {-theme.padding, 8};
  b.GetNode().AddComponent<engine::LayoutElement>().SetIgnoreLayout(true);
  // The title keeps clear of the button.
  if (auto* title = page.Find("Title")) {
    // The 170 is the button's 150 plus a gap of 20, and the shift of 85 is half of it. For a
    // stretched title with a central pivot this takes the width from the right side alone. On a
    // page 1000 wide with padding 24 the title spans 24 to 806, and the button starts at 826.
    // Changing the button's width means changing both numbers.
    title->Rect().sizeDelta.x = -2 * theme.padding - 170;
    title->Rect().anchoredPosition.x = -85;
  }
  return b;
}

ChatListController& BuildChatList(Node& content, const ui::Theme& theme) {
  auto& list = content.AddComponent<ChatListController>();
  list.NoMessages = &ui::AddEmptyState(content, "NoMessages", "Откройте профиль пользователя и напишите ему",
                                       theme, "У вас пока нет сообщений");
  // Hidden at first, so the user is not told that there are no chats before that is known.
  list.NoMessages->SetActive(false);
  list.Container = &ui::AddColumn(content, "Lines", theme, theme.spacing);
  list.lineTemplate = [&theme](Node& container) -> ChatLineController& {
    auto& line = ui::AddRow(container, "Line", theme, theme.spacing,
                            {theme.padding, theme.padding, theme.padding, theme.padding});
    // Without this the row would stretch the avatar to the height of a long line, and its radius
    // of 48 would no longer make a circle.
    line.GetComponent<engine::HorizontalLayoutGroup>()->SetChildForceExpandHeight(false);
    line.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
    auto& c = line.AddComponent<ChatLineController>();
    auto& frame =
        ui::AddPanel(line, "AdminFrame", RectTransform::Fill(), theme.secondary, theme.cornerRadius);
    // The frame lies behind the whole line. Left in the row layout it would become a cell of its
    // own beside the avatar, and as first sibling it stays beneath the avatar and texts.
    frame.AddComponent<engine::LayoutElement>().SetIgnoreLayout(true);
    frame.SetAsFirstSibling();
    c.AdminFrame = &frame;
    auto& avatar = ui::AddPanel(line, "Avatar", TopLeft(), theme.secondary, kAvatar / 2);
    auto& ael = avatar.AddComponent<engine::LayoutElement>();
    ael.SetPreferredWidth(kAvatar);
    ael.SetPreferredHeight(kAvatar);
    ael.SetFlexibleWidth(0);
    // The picture is a child over the coloured circle and needs the same radius itself, or its
    // square corners would stick out.
    auto& pic = avatar.CreateChild("Picture");
    pic.Rect() = RectTransform::Fill();
    pic.AddComponent<engine::Image>().SetCornerRadius(kAvatar / 2);
    c.Avatar = &pic.AddComponent<ImageLoader>();
    c.Avatar->keepOnDisable = true;
    auto& texts = ui::AddColumn(line, "Texts", theme, 4);
    // The texts ask for no width and take what the fixed cells leave. In a row of 800 inside its
    // padding, with gaps of 16, that is 800 - 96 - 130 - 32 = 542.
    ui::SetLayoutSize(texts, 0, -1, 1);
    c.Name = &ui::AddText(texts, "Name", "", ui::BodyStyle(theme).Bold());
    c.Message = &ui::AddText(texts, "Message", "", ui::CaptionStyle(theme).Color(theme.text));
    c.Message->SetRichText(true);
    auto& side = ui::AddColumn(line, "Side", theme, 4);
    ui::SetLayoutSize(side, 130, -1, 0);
    c.Date = &ui::AddText(side, "Date", "", ui::CaptionStyle(theme).Align(engine::HAlign::Right));
    c.Unread =
        &ui::AddText(side, "Unread", "●", ui::BodyStyle(theme).Color(theme.live).Align(engine::HAlign::Right))
             .GetNode();
    line.AddComponent<engine::Button>().onClick.Listen(c.Guard([l = &c] { l->Open(); }));
    return c;
  };
  return list;
}

// Expects a page that already has its title and scroll area. A missing title or scroll is
// tolerated here, but the chat then gets no such node, and without "Scroll/Content" its
// MessagesContainer is null.
UserChatController& BuildChat(Node& page, const ui::Theme& theme) {
  auto& chat = page.AddComponent<UserChatController>();
  if (auto* title = page.Find("Title")) chat.Title = title->GetComponent<engine::Label>();
  Node* scroll = page.Find("Scroll");
  Node* content = page.Find("Scroll/Content");
  // Leaves room for the title band above and the send bar below, so neither covers messages at the
  // ends of the list.
  if (scroll) scroll->Rect() = RectTransform::Fill(0, theme.titleSize * 2, 0, kSendBox);
  chat.MessagesContainer = content;

  auto& box = ui::AddPanel(page, "SendBox", ui::BottomBar(kSendBox), theme.surface);
  auto& row = box.AddComponent<engine::HorizontalLayoutGroup>();
  row.SetPadding({theme.padding, theme.padding, theme.spacing, theme.spacing});
  row.SetSpacing(theme.spacing);
  row.SetChildForceExpandHeight(true);
  row.SetChildControlWidth(true);
  row.SetChildControlHeight(true);
  row.SetChildForceExpandWidth(false);
  auto& send = box.AddComponent<SendChatMessageController>();
  // The height is the bar less the row's top and bottom padding: with a spacing of 16, 150 - 32 =
  // 118.
  send.Input = &AddInput(box, "Input", "Сообщение", kSendBox - 2 * theme.spacing, theme);
  ui::SetLayoutSize(send.Input->GetNode(), 0, -1, 1);
  send.SendBtn = &ui::AddButton(box, "SendBtn", "Отправить", theme);
  ui::SetLayoutSize(send.SendBtn->GetNode(), 200, -1, 0);
  send.SendBtn->onClick.Listen(send.Guard([s = &send] { s->Send(); }));
  chat.sendBox = &send;
  // The two controllers know each other: the send box passes its text up through onSend, and the
  // chat reaches the box through sendBox.
  send.onSend = chat.Guard([c = &chat](const std::string& text) { c->OnSend(text); });

  AddTitleButton(page, "MenuBtn", "Меню", theme).onClick.Listen(chat.Guard([c = &chat] {
    c->ShowOptions();
  }));

  auto& loader = ui::BuildLoadingIndicator(page, theme);
  loader.SetName("Loader");
  loader.SetActive(false);
  chat.loader = &loader;

  // Day, chunk, line and "more" button are separate templates, so the chat controller decides when
  // each is made and under which parent.
  chat.dayTemplate = [&theme](Node& container) -> ChatDateMessagesContainer& {
    auto& day = ui::AddColumn(container, "Day", theme, theme.spacing / 2);
    auto& c = day.AddComponent<ChatDateMessagesContainer>();
    c.DateText = &ui::AddText(day, "Date", "", ui::CaptionStyle(theme).Align(engine::HAlign::Center));
    c.Container = &ui::AddColumn(day, "Lines", theme, theme.spacing / 2);
    return c;
  };
  chat.chunkTemplate = [&theme](Node& day) -> Node& {
    return ui::AddColumn(day, "Chunk", theme, theme.spacing / 2);
  };
  chat.lineTemplate = [&theme](Node& container, bool link, bool own) -> MessageLineController& {
    auto& line = ui::AddColumn(container, own ? "OwnLine" : "Line", theme, 4, {20, 20, 14, 14});
    line.AddComponent<engine::Image>(own ? theme.secondary : theme.surface)
        .SetCornerRadius(theme.cornerRadius);
    auto& c = line.AddComponent<MessageLineController>();
    c.MessageText = &ui::AddText(line, "Text", "", ui::BodyStyle(theme));
    c.MessageText->SetRichText(true);
    c.TimeText = &ui::AddText(line, "Time", "", ui::CaptionStyle(theme).Align(engine::HAlign::Right));
    // LinkButton is assigned only for a line built with a link, so code that uses it must allow
    // for lines without one. The click is not wired here.
    if (link) c.LinkButton = &ui::AddButton(line, "LinkBtn", "Перейти к комментарию", theme, false);
    return c;
  };
  // The button comes back without a click handler; the caller attaches it.
  chat.moreTemplate = [&theme](Node& container) -> engine::Button& {
    return ui::AddButton(container, "MoreBtn", "Показать предыдущие", theme, false);
  };
  return chat;
}

// The controller and its loader parent are on the page, while the cards go into the scrolling
// content. A loader therefore stays in place over the page and does not scroll away with the
// messages.
MessagesPage& BuildMessages(Node& page, Node& content, const ui::Theme& theme) {
  auto& messages = page.AddComponent<MessagesPage>();
  messages.LoaderParent = &page;
  messages.Empty = &ui::AddEmptyState(content, "Empty", "Здесь появятся сообщения администрации", theme,
                                      "Сообщений пока нет");
  messages.Empty->SetActive(false);
  messages.Container = &ui::AddColumn(content, "Items", theme, theme.spacing);
  AddTitleButton(page, "MenuBtn", "Меню", theme).onClick.Listen(messages.Guard([m = &messages] {
    m->OptionsClick();
  }));
  messages.itemTemplate = [&theme](Node& container) -> MessageItem& {
    auto& node = Card(container, "Item", theme);
    auto& item = node.AddComponent<MessageItem>();
    item.DateText = &ui::AddText(node, "Date", "", ui::CaptionStyle(theme));
    item.SenderText = &ui::AddText(node, "Sender", "", ui::BodyStyle(theme));
    item.SenderText->SetRichText(true);
    item.Text = &ui::AddText(node, "Text", "", ui::BodyStyle(theme));
    item.Text->SetRichText(true);
    auto& actions = ui::AddRow(node, "Actions", theme);
    // Clicks go through the item's own Guard and not the page's, because a card can be removed
    // while the page lives on.
    auto bind = [&item](engine::Button& b, auto fn) {
      b.onClick.Listen(item.Guard(fn));
      return &b;
    };
    bind(Shared(ui::AddButton(actions, "AnswerBtn", "Ответить", theme, false), theme),
         [i = &item] { i->Answer(); });
    bind(Shared(ui::AddButton(actions, "BanBtn", "Заблокировать", theme, false), theme), [i = &item] {
      i->HideSubContent();
      i->BanUser();
    });
    bind(Shared(ui::AddButton(actions, "RemoveBtn", "Удалить", theme, ui::ButtonRole::Destructive), theme),
         [i = &item] {
           // The action panel is told to close before the removal starts, so it is not left open
           // on a card that is about to go.
           i->HideSubContent();
           i->RemoveMessage();
         });
    actions.SetActive(false);
    item.SubContent = &actions;
    return item;
  };
  messages.olderTemplate = [&theme](Node& container) -> Node& {
    return ui::AddText(container, "Older", "Более ранние сообщения не показаны",
                       ui::CaptionStyle(theme).Align(engine::HAlign::Center))
        .GetNode();
  };
  // Makes a new indicator on every call, unlike the chat's single hidden one, so the caller has to
  // remove what it asked for.
  messages.loaderTemplate = [&theme](Node& parent) -> Node& {
    return ui::BuildLoadingIndicator(parent, theme);
  };
  return messages;
}

NewsRequest& BuildNews(Node& content, const ui::Theme& theme) {
  auto& news = content.AddComponent<NewsRequest>();
  news.Empty = &ui::AddEmptyState(content, "Empty", "Загляните позже: новости появятся здесь", theme,
                                  "Новостей пока нет");
  news.Empty->SetActive(false);
  news.Container = &ui::AddColumn(content, "Items", theme, theme.spacing);
  news.itemTemplate = [&theme](Node& container) -> NewsUIItem& {
    auto& node = Card(container, "Item", theme);
    auto& item = node.AddComponent<NewsUIItem>();
    item.DateText = &ui::AddText(node, "Date", "", ui::CaptionStyle(theme));
    item.TitleText = &ui::AddText(node, "Title", "", ui::BodyStyle(theme).Bold());
    item.MessageText = &ui::AddText(node, "Text", "", ui::BodyStyle(theme));
    // The whole card is the button, so a tap anywhere on it reaches OnClick.
    node.AddComponent<engine::Button>().onClick.Listen(item.Guard([i = &item] { i->OnClick(); }));
    return item;
  };
  return news;
}

// Can be called several times for one page. The picker hangs under pickerParent and not in the
// card, and its name is derived from the form's: "SupportForm" gives "SupportFormThemes", which
// keeps pickers under a shared parent apart.
SendMessageController& BuildSupportForm(Node& content, Node& pickerParent, const char* name,
                                        const char* caption, const ui::Theme& theme) {
  auto& card = Card(content, name, theme, theme.spacing);
  auto& form = card.AddComponent<SendMessageController>();
  ui::AddText(card, "Caption", caption, ui::BodyStyle(theme).Bold());
  // The picker starts with just a prompt; the real themes come later through SetThemes. Entries
  // are pairs of shown text and id, in that order.
  auto& picker = ui::BuildPicker(pickerParent, std::string(name) + "Themes", {{"Выберите тему", ""}}, theme);
  ui::BuildPickerButton(card, "ThemeBtn", picker, theme);
  form.ResonPicker = &picker;
  form.Input = &AddInput(card, "Input", "Текст сообщения", 300, theme);
  form.SendBtn = &ui::AddButton(card, "SendBtn", "Отправить", theme);
  form.SendBtn->onClick.Listen(form.Guard([f = &form] { f->Send(); }));
  return form;
}

SendMessagePopupController& BuildSendMessagePopup(Node& popups, const ui::Theme& theme) {
  auto& node = popups.CreateChild("SendMessagePopup");
  node.Rect() = RectTransform::Fill();
  node.AddComponent<engine::Image>(theme.scrim);
  auto& popup = node.AddComponent<SendMessagePopupController>();
  auto& body = ui::AddCard(node, theme);
  ui::AddText(body, "Title", "Личное сообщение", ui::TitleStyle(theme).Align(engine::HAlign::Center));
  popup.RecipientName =
      &ui::AddText(body, "Recipient", "", ui::BodyStyle(theme).Align(engine::HAlign::Center));
  popup.Input = &AddInput(body, "Input", "Ваше сообщение", 300, theme);
  popup.QuoteText = &ui::AddScrollText(body, "Quote", "", ui::CaptionStyle(theme));
  // AddScrollText returns the label, but the whole scrolling block must be hidden when there is no
  // quote. It is found by the name given in the call above, so the two names must match.
  popup.QuoteBlock = body.Find("Quote");
  if (popup.QuoteBlock) popup.QuoteBlock->SetActive(false);
  auto& buttons = ui::AddButtonRow(body, theme);
  auto& cancel = ui::AddButton(buttons, "CancelBtn", "Отмена", theme, false);
  popup.SendBtn = &ui::AddButton(buttons, "SendBtn", "Отправить", theme);
  cancel.onClick.Listen(popup.Guard([p = &popup] { p->CancelMessage(); }));
  popup.SendBtn->onClick.Listen(popup.Guard([p = &popup] { p->Send(); }));
  // Init comes after all the fields are filled, so it can rely on them, and before the popup is
  // hidden.
  popup.Init();
  node.SetActive(false);
  return popup;
}

}  // namespace lumora::messaging_ui
