/*
 * Builds the chat list and the page of a single chat from server replies, and keeps long lists
 * cheap by switching off what lies far from the screen. The list, message line and chat page
 * controllers send requests and take the answers in OnServerRespond, which they set in OnEnable.
 * On the chat page a sent or deleted message leads to a reload of the newest messages rather than
 * to a local edit. Messages are added newest first, each above the one before, and visibility is
 * checked a moment later, because freezing a line or chunk needs its laid-out height.
 */
#include "messaging/chats.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/decoder.h"
#include "core/scene_links.h"
#include "core/server.h"
#include "core/timestamp.h"
#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/utf8.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_context.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "messaging/messages_page.h"
#include "services/localization_model.h"
#include "ui/info_popup.h"
#include "ui/menus.h"
#include "ui/text_util.h"

namespace lumora {
namespace {

// The title band keeps one line: a longer name ends in "…" where it stops fitting.
void SetOneLineTitle(engine::Label& label, const std::string& text) {
  // Wrapping goes off first, so that PreferredWidth() measures the text as a single line.
  label.SetWrap(false);
  label.SetText(text);
  const float width = engine::WorldRect(label.GetNode()).w;
  // A label without a width yet keeps the full text, as there is nothing to measure against.
  if (width <= 0 || label.PreferredWidth() <= width) return;
  // Binary search: `fits` is a length that fits with the ellipsis, `over` one that does not. For
  // 10 characters of which 6 fit it tries 5, 7, 6 and stops at 6.
  size_t fits = 0, over = engine::CountCodePoints(text);
  while (over - fits > 1) {
    const size_t mid = (fits + over) / 2;
    label.SetText(FirstChars(text, mid) + "\u2026");
    (label.PreferredWidth() <= width ? fits : over) = mid;
  }
  std::string head = FirstChars(text, fits);
  while (!head.empty() && head.back() == ' ') head.pop_back();
  label.SetText(head + "\u2026");
}

std::string Text(const Json& obj, std::string_view key) { return TextFormAt(obj, key).value_or(""); }

// Takes a whole number first, then a decimal one that uses up the whole text: "12.5" gives 12.5,
// while "12abc", text without a number and non-finite values give 0.
double Seconds(const std::string& text) {
  if (auto v = ParseInt64(text)) return static_cast<double>(*v);
  try {
    size_t used = 0;
    double d = std::stod(text, &used);
    return used == text.size() && std::isfinite(d) ? d : 0;
  } catch (...) {
    return 0;
  }
}

// Destruction can stay pending for a while, so the node is hidden and loses its name at once.
void Drop(engine::Node& node) {
  node.SetName("Destroyed");
  node.SetActive(false);
  node.Destroy();
}

// Strictly inside the band around the screen that stays drawn (the screen and 0.4 of its half
// height above and below).
bool InBand(const engine::Node& node, float halfHeight) {
  const engine::Rect r = engine::WorldRect(node);
  const float centre = r.y + r.h / 2 - halfHeight;
  // Half the node's own height is added, so touching the band is enough: with halfHeight 640 and a
  // node 100 high, the centre may lie less than 946 (896 + 50) from the middle.
  return std::abs(centre) < halfHeight * 1.4f + r.h / 2;
}

}  // namespace

std::string MskShortDateTime(double unixSeconds) {
  auto t = Timestamp::ConvertFromUnixTimestampToMskTime(unixSeconds);
  return fmt::format("{} {:02}:{:02}", t.ToShortDate(), t.Hour(), t.Minute());
}

// Goes by the device's time zone, unlike MskShortDateTime() in the chat list. Both pad to two
// digits, so five past nine reads "09:05".
std::string LocalShortTime(double unixSeconds) {
  auto t = Timestamp::ConvertFromUnixTimestampToLocal(unixSeconds);
  return fmt::format("{:02}:{:02}", t.Hour(), t.Minute());
}

std::string ChatLineText(const std::string& message) {
  // A message of exactly CountOfSign characters stays whole; the dots are added on top of the
  // limit.
  if (CharacterCount(message) <= ChatLineController::CountOfSign) return message;
  return FirstCharacters(message, ChatLineController::CountOfSign) + "...";
}

// ---- the chat list

void ChatLineController::SetData(const Json& chat) {
  userId = Text(chat, "user_id");
  // Cut after decoding, so the limit applies to the characters shown; the bold tags are added
  // later and cannot be cut in half.
  std::string text = ChatLineText(Decoder::Encode(Text(chat, "last_message")));
  const bool unread = Text(chat, "unread_messages") != "0";
  if (Unread) Unread->SetActive(unread);
  if (Message) Message->SetText(unread ? "<b>" + text + "</b>" : text);
  if (Name) Name->SetText(Decoder::Encode(Text(chat, "user_fio")));
  if (Date) Date->SetText(MskShortDateTime(Seconds(Text(chat, "sent_time"))));
  if (AdminFrame) AdminFrame->SetActive(Text(chat, "is_admin") == "1");
  avatarUrl_ = Text(chat, "user_photo");
  // Lets the next CheckVision() load the picture of the new chat.
  avatarShown_ = false;
}

// The avatar is switched on and off with the band, but its picture is requested only the first
// time the line comes into it. A line that is never scrolled near the screen costs no download.
void ChatLineController::CheckVision(float halfHeight) {
  if (!Avatar) return;
  const bool inside = InBand(GetNode(), halfHeight);
  Avatar->GetNode().SetActive(inside);
  if (inside && !avatarShown_ && !avatarUrl_.empty()) {
    avatarShown_ = true;
    Avatar->LoadImage(avatarUrl_, false, true, false, false);
  }
}

ChatListController::ChatListController() { requestType = RequestType::GET; }

void ChatListController::OnEnable() {
  BaseRequest::OnEnable();
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode == OpCode::get_chats && r.data) InitContent(*r.data);
  };
}

void ChatListController::Init() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_chats);
  MakeRequest();
  // Looks at lines still present from an earlier load; the reply schedules a check of its own.
  Invoke([this] { CheckVisibleContent(); }, 0.1);
}

void ChatListController::ClearAll() {
  for (auto* line : lines) Drop(line->GetNode());
  lines.clear();
}

void ChatListController::CheckVisibleContent() {
  if (!Container) return;
  const float y = engine::WorldRect(*Container).y;
  // Movement is measured between two calls of this method, not between frames.
  const bool still = std::abs(y - lastY_) < 1.f;
  lastY_ = y;
  // A list that has moved waits for a later call, but only while the first line's avatar is
  // active; otherwise the lines are checked even in motion.
  if (!still && !lines.empty() && lines.front()->Avatar && lines.front()->Avatar->GetNode().ActiveSelf())
    return;
  for (auto* line : lines) line->CheckVision(640);
}

void ChatListController::InitContent(const Json& reply) {
  // Old lines go before the reply is examined, so a malformed reply leaves the list empty instead
  // of outdated.
  ClearAll();
  const Json* list = nullptr;
  if (reply.is_object()) {
    auto it = reply.find("chats");
    if (it != reply.end() && it->is_array()) list = &*it;
  }
  if (!list) engine::Log("[LOG][CHATS] the reply has no \"chats\" list");
  // A missing list and an empty one look the same to the user; only the missing one is logged.
  if (NoMessages) NoMessages->SetActive(!list || list->empty());
  if (!list || !Container || !lineTemplate) return;
  auto add = [this](const Json& chat) {
    auto& line = lineTemplate(*Container);
    line.SetData(chat);
    // Has to follow SetData(), which fills userId.
    line.GetNode().SetName("Chat" + line.userId);
    line.OnOpenChat = Guard([this](const std::string& id) { OnOpenChatEvent(id); });
    lines.push_back(&line);
  };
  // The administration's chat first, once.
  for (const auto& chat : *list) {
    if (chat.is_object() && Text(chat, "is_admin") == "1") {
      add(chat);
      break;
    }
  }
  // Skips every administration chat, not just the one already added, so a second one in the reply
  // is not shown.
  for (const auto& chat : *list)
    if (chat.is_object() && Text(chat, "is_admin") != "1") add(chat);
  Container->MarkLayoutDirty();
  lastY_ = 1e9f;
  Invoke([this] { CheckVisibleContent(); }, 0.1);
}

// ---- the send box

void SendChatMessageController::Send() {
  // The text is copied out before the field is cleared. An empty field sends nothing and leaves
  // the box open.
  const std::string text = Input ? Input->GetText() : "";
  if (text.empty()) return;
  if (onSend) onSend(text);
  ClearFields();
  Hide();
}

void SendChatMessageController::CancelMessage() {
  ClearFields();
  Hide();
}

void SendChatMessageController::ClearFields() {
  if (Input) Input->SetText("");
}

void SendChatMessageController::Show() {
  if (SendBtn) SendBtn->SetInteractable(true);
  OnShow();
}

void SendChatMessageController::Hide() { OnHide(); }

// ---- a message line

MessageLineController::MessageLineController() { requestType = RequestType::POST; }

void MessageLineController::OnEnable() {
  BaseRequest::OnEnable();
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

void MessageLineController::SetData(const std::string& sender, const std::string& id,
                                    const std::string& message, const std::string& sentTime) {
  senderId = sender;
  messageId = id;
  // Kept without the invisible U+200C prefix, because ComplaintComment() quotes it.
  shown_ = message;
  if (MessageText) MessageText->SetText(richText ? "\u200C" + message : message);
  if (TimeText) TimeText->SetText(LocalShortTime(Seconds(sentTime)));
}

void MessageLineController::SetData(const std::string& sender, const std::string& id,
                                    const std::string& message, const std::string& sentTime,
                                    const std::string& linkData) {
  SetData(sender, id, message, sentTime);
  data = linkData;
  if (LinkButton) {
    LinkButton->onClick.Listen(Guard([this] {
      // The link is parsed at the time of the tap, from the data held then; data that does not
      // parse makes the tap do nothing.
      auto link = ParseCommentLink(data);
      if (link && openComment) openComment(link->first, link->second);
    }));
  }
}

void MessageLineController::CheckVision(float halfHeight) {
  const bool inside = InBand(GetNode(), halfHeight);
  // Layout is touched only when the line crosses the edge of the band, so repeated checks during
  // scrolling stay cheap.
  if (inside == visible_) return;
  auto& node = GetNode();
  auto* element = node.GetComponent<engine::LayoutElement>();
  if (!element) element = &node.AddComponent<engine::LayoutElement>();
  if (!inside && node.Rect().sizeDelta.y <= 0) return;  // not laid out yet: keep it whole
  visible_ = inside;
  // Far off screen the line keeps its height while its texts leave layout and drawing.
  element->SetPreferredHeight(inside ? -1 : node.Rect().sizeDelta.y);
  // With the children inactive, the group and the fitter would shrink the line, so they rest until
  // it returns.
  if (auto* group = node.GetComponent<engine::VerticalLayoutGroup>()) group->SetEnabled(inside);
  if (auto* fit = node.GetComponent<engine::ContentSizeFitter>()) fit->SetEnabled(inside);
  for (auto& child : node.Children()) child->SetActive(inside);
  node.MarkLayoutDirty();
}

void MessageLineController::OnPress() {
  isPressed = true;
  pressTime_ = Time();
  // The position at the press lets Update() tell a long hold from the start of a scroll.
  pressY_ = engine::WorldRect(GetNode()).y;
}

void MessageLineController::Update() {
  if (!isPressed) return;
  // One hundredth of 1280 is 12.8 units: a line that has moved 13 cancels the press, one that has
  // moved 12 still counts as held.
  if (std::abs(engine::WorldRect(GetNode()).y - pressY_) / 1280.f > 0.01f) {
    isPressed = false;  // the list scrolls
    return;
  }
  if (Time() - pressTime_ > showSubContentTime) {
    // Cleared before the menu opens, or the next frame would open it again.
    isPressed = false;
    OptionsClick();
  }
}

std::vector<std::string> MessageLineController::MenuEntries() const {
  // One's own message can only be deleted; a complaint is offered for the messages of others.
  if (senderId == Server::UserId()) return {"Удалить"};
  return {"Удалить", "Пожаловаться"};
}

void MessageLineController::OptionsClick() {
  std::vector<SubMenuButtonProps> props;
  for (const auto& entry : MenuEntries()) {
    // The untranslated entry picks the action and serves as the key for the translated caption, so
    // changing a string in MenuEntries() means changing it here too.
    const bool remove = entry == "Удалить";
    // Both entries carry the same id "0"; the captured flag tells them apart. Neither acts
    // directly: each asks in a popup first, and the request goes out from its confirmation.
    props.push_back(
        {"0", LocalizationModel::GetTextVariantById(entry), Guard([this, remove](const std::string&) {
           if (remove)
             InfoPopup::Show(InfoPopupData("Удаление комментария", "Удалить комментарий?", 0, "Да",
                                           "Отменить", "", Guard([this] { DeleteComment(); }), {}, true,
                                           true));
           else
             InfoPopup::Show(InfoPopupData("Жалоба на комментарий",
                                           "Вы уверены, что хотите отправить жалобу?", 0, "Да", "Отменить",
                                           "", Guard([this] { ComplaintComment(); }), {}, true, true));
         })});
  }
  SubMenuController::ShowMenu(std::move(props));
}

void MessageLineController::DeleteComment() {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::delete_message);
  AddData("message_id", messageId);
  MakeRequest();
}

void MessageLineController::ComplaintComment() {
  // The complaint is sent as an ordinary message to user "0", with the sender's id and the text
  // quoted inside it.
  TextMsg = "Жалоба на сообщение в личной переписке senderId: " + senderId + " message:" + shown_;
  SetRequestTypeAndResetData(RequestType::POST, OpCode::send_message);
  AddData("receiver_user_id", "0");
  AddData("theme_id", "3");
  AddData("message", TextMsg);
  MakeRequest();
}

void MessageLineController::Respond(const ServerRespond& r) {
  // On a message line this reply can only belong to a complaint; messages typed by the user are
  // sent by UserChatController.
  if (r.opCode == OpCode::send_message) {
    ShowInfoPopup(LocalizationModel::GetTextVariantById("Спасибо!"),
                  LocalizationModel::GetTextVariantById("Ваша жалоба принята к рассмотрению!"), {});
    return;
  }
  if (r.opCode != OpCode::delete_message) return;
  auto& node = GetNode();
  auto* element = node.GetComponent<engine::LayoutElement>();
  if (!element) element = &node.AddComponent<engine::LayoutElement>();
  // At least 1, so the animation starts from a positive height even if the line was never laid
  // out.
  const float from = std::max(1.f, node.Rect().sizeDelta.y);
  auto* fade = node.GetComponent<engine::CanvasGroup>();
  if (!fade) fade = &node.AddComponent<engine::CanvasGroup>();
  engine::TweenSpec shrink;
  shrink.duration = 0.3;
  shrink.ease = engine::easing::InCubic;
  shrink.apply = [element, fade, from](float t) {
    // A minimum height would hold the row open while the preferred one shrinks. From 80 units, t =
    // 0.5 gives a height of 40 and half the opacity.
    element->SetMinHeight(0);
    element->SetPreferredHeight(from * (1 - t));
    fade->SetAlpha(1 - t);
  };
  shrink.onComplete = [this] {
    GetNode().SetActive(false);
    // Raised only after the line has collapsed, because the chat page answers with a reload that
    // removes this line.
    if (onDeleted) onDeleted();
  };
  Tween(std::move(shrink));
}

// ---- the chat page

UserChatController::UserChatController() { needPreloder = false; }

void UserChatController::OnEnable() {
  BaseRequest::OnEnable();
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
  if (sendBox) sendBox->onSend = Guard([this](const std::string& text) { OnSend(text); });
}

// Starts a chat from its newest 50 messages. The lines of the previous chat stay until the reply
// arrives, when isFirstLoading makes InitContent() clear them. The ids must be emptied together
// with that flag: ClearAll() leaves them alone, and ids left over would make their messages be
// skipped as duplicates.
void UserChatController::RequestInfo(const std::string& id) {
  isFirstLoading = true;
  addedMessagesId.clear();
  startMessage = 0;
  limitMessages = 50;
  userId = id;
  GetMessages("0", "50");
}

void UserChatController::GetMessages(int start, int count) {
  GetMessages(std::to_string(start), std::to_string(count));
}

void UserChatController::GetMessages(const std::string& start, const std::string& count) {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_chat_messages2);
  AddData("start", start);
  AddData("count", count);
  AddData("user_id", userId);
  MakeRequest();
  ShowLoader();
}

// Despite the name it deletes nothing: it reloads the newest kReloadCount messages after one was
// sent or removed, replacing all the lines shown.
void UserChatController::DeleteMessage() {
  isFirstLoading = true;
  addedMessagesId.clear();
  GetMessages("0", std::to_string(kReloadCount));
}

void UserChatController::OnSend(const std::string& text) {
  // No line is added here; the message appears with the reload that follows the server's reply.
  SetRequestTypeAndResetData(RequestType::POST, OpCode::send_message);
  AddData("receiver_user_id", userId);
  AddData("message", text);
  AddData("theme_id", "");
  MakeRequest();
}

std::vector<std::string> UserChatController::MenuEntries() const {
  // User "0" has no profile to open, which OnOpenProfileClick() checks as well.
  if (userId == "0") return {"Удалить переписку"};
  return {"Перейти в профиль", "Удалить переписку"};
}

void UserChatController::ShowOptions() {
  std::vector<SubMenuButtonProps> props;
  for (const auto& entry : MenuEntries()) {
    const bool profile = entry == "Перейти в профиль";
    props.push_back({profile ? "0" : "1", LocalizationModel::GetTextVariantById(entry),
                     Guard([this, profile](const std::string&) {
                       if (profile)
                         OnOpenProfileClick(userId);
                       else
                         OnDeleteClick(userId);
                     })});
  }
  SubMenuController::ShowMenu(std::move(props));
}

void UserChatController::OnOpenProfileClick(const std::string& id) {
  if (id != "0") OnOpenProfile(id);
}

void UserChatController::OnDeleteClick(const std::string& id) {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::delete_chat);
  AddData("user_id", id);
  MakeRequest();
}

void UserChatController::ShowLoader() {
  if (loader) {
    loader->SetActive(true);
    // As the last sibling it is drawn above the messages.
    loader->SetAsLastSibling();
  }
}

void UserChatController::HideLoader() {
  if (loader) loader->SetActive(false);
}

void UserChatController::ClearAll() {
  for (auto* line : addedMessages) Drop(line->GetNode());
  for (auto* day : addedDates) Drop(day->GetNode());
  addedMessages.clear();
  addedDates.clear();
  // Chunks are children of the day blocks and go with them, so only the pointers need dropping.
  chunks_.clear();
}

// Finds the node that takes the next older line. Lines are added upwards, so only the topmost live
// chunk of the day can have room; once it holds kChunk lines a new one is placed above it. Without
// a chunk template the lines go straight into the day's container.
engine::Node& UserChatController::ChunkFor(ChatDateMessagesContainer& day) {
  if (!chunkTemplate) return *day.Container;
  engine::Node* top = nullptr;
  for (const auto& child : day.Container->Children())
    if (!child->IsDestroyPending()) {
      top = child.get();
      break;
    }
  size_t lines = 0;
  if (top)
    for (const auto& child : top->Children()) lines += child->IsDestroyPending() ? 0 : 1;
  if (top && lines < kChunk) {
    // A frozen chunk has its height pinned and its layout off, so it is thawed before a line is
    // added.
    SetChunkShown(*top, true);
    return *top;
  }
  auto& chunk = chunkTemplate(*day.Container);
  chunk.SetSiblingIndex(0);
  chunks_.push_back(&chunk);
  return chunk;
}

void UserChatController::SetChunkShown(engine::Node& chunk, bool shown) {
  auto* element = chunk.GetComponent<engine::LayoutElement>();
  if (!element) element = &chunk.AddComponent<engine::LayoutElement>();
  // A preferred height of zero or more marks a frozen chunk, and -1 a free one, so no separate
  // flag is needed. Work is left only when a frozen chunk is to be shown or a free one hidden.
  const bool frozen = element->PreferredHeight() >= 0;
  if (frozen != shown) return;
  if (!shown && chunk.Rect().sizeDelta.y <= 0) return;  // not laid out yet
  // Pinning the laid-out height keeps the length of the page, so the scroll position does not jump
  // as chunks freeze.
  element->SetPreferredHeight(shown ? -1 : chunk.Rect().sizeDelta.y);
  if (auto* group = chunk.GetComponent<engine::VerticalLayoutGroup>()) group->SetEnabled(shown);
  if (auto* fit = chunk.GetComponent<engine::ContentSizeFitter>()) fit->SetEnabled(shown);
  for (auto& child : chunk.Children()) child->SetActive(shown);
  chunk.MarkLayoutDirty();
}

void UserChatController::CheckVisibleContent() {
  // Chunks of removed days must leave the list before the loop touches them.
  std::erase_if(chunks_, [](engine::Node* c) { return c->IsDestroyPending(); });
  if (chunkTemplate) {
    // Only the lines of chunks near the screen need a look of their own.
    for (auto* chunk : chunks_) {
      const bool near = InBand(*chunk, halfHeight);
      // Thawed before its lines are checked, since a frozen chunk has them all inactive.
      SetChunkShown(*chunk, near);
      if (!near || !chunk->ActiveInHierarchy()) continue;
      for (const auto& child : chunk->Children())
        if (auto* line = child->GetComponent<MessageLineController>(); line && child->ActiveSelf())
          line->CheckVision(halfHeight);
    }
  } else {
    for (auto* line : addedMessages)
      if (line->GetNode().ActiveInHierarchy()) line->CheckVision(halfHeight);
  }
  // OnScrolled() measures its distance from here.
  if (MessagesContainer) checkedAt_ = engine::WorldRect(*MessagesContainer).y;
}

void UserChatController::OnScrolled() {
  // The band reaches 0.4 of a half screen past each edge: checking after a fifth of a half
  // screen of movement keeps what comes into view laid out, without a walk over every line
  // each frame.
  if (!MessagesContainer) return;
  if (std::abs(engine::WorldRect(*MessagesContainer).y - checkedAt_) > halfHeight * 0.2f)
    CheckVisibleContent();
}

void UserChatController::More() {
  // The next page starts after what is shown: after a reload of the newest ten that is ten,
  // not the old offset plus a page, which would skip messages for good.
  startMessage = static_cast<int>(addedMessages.size());
  GetMessages(startMessage, limitMessages);
}

void UserChatController::Respond(const ServerRespond& r) {
  switch (r.opCode) {
    case OpCode::get_chat_messages2:
      if (r.data && r.data->is_object()) {
        InitContent(*r.data);
      } else {
        engine::Log("[LOG][CHATS] a chat reply without an object");
        // InitContent() normally hides the loader; without it the loader would stay over the page.
        HideLoader();
      }
      break;
    case OpCode::send_message:
      DeleteMessage();
      break;
    case OpCode::delete_chat:
      ClearAll();
      OnChatDeleted(userId);
      break;
    default:
      break;
  }
}

void UserChatController::InitContent(const Json& reply) {
  if (Title) SetOneLineTitle(*Title, Decoder::Encode(Text(reply, "user_fio")));
  // The button sits above the oldest message, where older ones are about to go, so it is removed
  // and made anew if still needed.
  if (buttonGO) Drop(*buttonGO);
  buttonGO = nullptr;
  if (isFirstLoading) ClearAll();
  auto dates = reply.find("dates");
  if (MessagesContainer && lineTemplate && dayTemplate && dates != reply.end() && dates->is_array()) {
    // Blocks go by the device's own calendar day, so a day the reply split or a message past
    // local midnight lands under the right date; an older page continues the topmost day.
    ChatDateMessagesContainer* current = addedDates.empty() ? nullptr : addedDates.back();
    for (const auto& group : *dates) {
      // Only the messages of a group are used, as the day is worked out from each message's own
      // time. A malformed group is skipped without losing the others.
      auto messages = group.is_object() ? group.find("messages") : group.end();
      if (!group.is_object() || messages == group.end() || !messages->is_array()) continue;
      for (const auto& m : *messages) {
        if (!m.is_object()) continue;
        const std::string id = Text(m, "message_id");
        // Pages can overlap: with 50 messages shown and one new arrival, the page starting at 50
        // begins with the message already shown last.
        if (std::find(addedMessagesId.begin(), addedMessagesId.end(), id) != addedMessagesId.end()) continue;
        const std::string sent = Text(m, "sent_time");
        const std::string day = LocalShortDate(Seconds(sent));
        if (!current || current->date != day) {
          current = &dayTemplate(*MessagesContainer);
          // Older days go above newer ones, which makes addedDates.back() the topmost block.
          current->GetNode().SetSiblingIndex(0);
          current->date = day;
          if (current->DateText) current->DateText->SetText(day);
          addedDates.push_back(current);
        }
        const std::string sender = Text(m, "sender_id");
        const std::string linkData = Text(m, "data");
        const bool link = !linkData.empty();
        auto& line = lineTemplate(ChunkFor(*current), link, sender == Server::UserId());
        line.GetNode().SetSiblingIndex(0);
        if (link)
          line.SetData(sender, id, Decoder::Encode(Text(m, "message")), sent, linkData);
        else
          line.SetData(sender, id, Decoder::Encode(Text(m, "message")), sent);
        line.onDeleted = Guard([this] {
          // The collapse ends some time after the reply; a page closed meanwhile does not reload.
          if (IsActiveAndEnabled()) DeleteMessage();
        });
        addedMessages.push_back(&line);
        addedMessagesId.push_back(id);
      }
    }
  }
  isFirstLoading = false;
  // A missing or unreadable total becomes 0, and then no button for older messages appears.
  totalCount = static_cast<int>(ParseInt64(Text(reply, "count")).value_or(0));
  // With 50 lines shown of 120 the button appears, and More() asks for the page that starts at 50.
  if (static_cast<int>(addedMessages.size()) < totalCount && moreTemplate && MessagesContainer) {
    auto& more = moreTemplate(*MessagesContainer);
    more.GetNode().SetSiblingIndex(0);
    more.onClick.Listen(Guard([this] { More(); }));
    buttonGO = &more.GetNode();
  }
  if (MessagesContainer) MessagesContainer->MarkLayoutDirty();
  // The delay gives layout time to set the heights, without which nothing can be frozen.
  Invoke([this] { CheckVisibleContent(); }, 0.1);
  // Later than the check above, so the loader still covers the page while far chunks are switched
  // off.
  Invoke([this] { HideLoader(); }, 0.3);
}

}  // namespace lumora
