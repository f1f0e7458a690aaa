/*
 * Turns the get_messages reply into a list of message rows and runs what can be done with them:
 * preview, tap, long-press menu, read, delete, ban and quoted answer. Fetch sends the request, its
 * reply replaces the contents of the store, and InitMessages rebuilds the rows from the store. A
 * row sends its own requests, changes when the answer comes and reports back through callbacks set
 * by the page. The bulk read and delete walk the rows one at a time, each step waiting for the
 * row's completion callback or a timeout. CurSubMenuOwner marks the row whose menu is open, and
 * rows refuse new presses while it is set.
 */
#include "messaging/messages_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/scene_links.h"
#include "core/timestamp.h"
#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_context.h"
#include "services/localization_model.h"
#include "ui/info_popup.h"
#include "ui/menus.h"
#include "ui/ui_controller.h"

namespace lumora {

std::string LocalShortDate(double unixSeconds) {
  return Timestamp::ConvertFromUnixTimestampToLocal(unixSeconds).ToShortDate();
}

// Text that does not parse as an integer gives an empty string, so the row's date label goes
// blank.
std::string LocalShortDateTime(const std::string& unixSeconds) {
  auto seconds = ParseInt64(unixSeconds);
  if (!seconds) return {};
  auto t = Timestamp::ConvertFromUnixTimestampToLocal(static_cast<double>(*seconds));
  return fmt::format("{} {:02}:{:02}", t.ToShortDate(), t.Hour(), t.Minute());
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which gives code points for
// valid UTF-8. "Яa" is three bytes, D0 AF 61, and counts as 2.
size_t CharacterCount(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Cuts where character number count + 1 begins, so a multi-byte character is not split. With count
// 2, "Яab" is cut at byte 3 and gives "Яa"; a text of count characters or fewer comes back whole.
std::string FirstCharacters(const std::string& text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

std::optional<std::pair<std::string, std::string>> ParseCommentLink(const std::string& data) {
  // The false argument turns exceptions off: bad JSON comes back as a discarded value, which the
  // next check catches.
  auto parsed = Json::parse(data, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    engine::Log("[LOG][MESSAGES] a message link that is not a JSON map is ignored");
    return std::nullopt;
  }
  auto id = TextFormAt(parsed, "id");
  auto comment = TextFormAt(parsed, "comment_id");
  // Both keys must be present, but just "id" must also be non-empty; an empty "comment_id" is
  // passed on to the caller.
  if (!id || !comment || id->empty()) {
    engine::Log("[LOG][MESSAGES] a message link without \"id\" or \"comment_id\" is ignored");
    return std::nullopt;
  }
  return std::make_pair(*id, *comment);
}

MessegesHolder::MessagesStruct MessegesHolder::FromReply(const Json& item) {
  MessagesStruct m;
  // A missing field becomes an empty string, so a record without "is_new" later counts as read.
  auto text = [&item](std::string_view key) { return TextFormAt(item, key).value_or(""); };
  m.id = text("id");
  m.sender_id = text("sender_id");
  m.sender_fio = text("sender_fio");
  m.message = text("message");
  m.sent_time = text("sent_time");
  m.is_new = text("is_new");
  if (item.contains("data")) {
    const Json& d = item["data"];
    // A link may arrive as a string or as nested JSON. Both end up as text that ParseCommentLink
    // can parse, while null becomes empty, which OnClick takes as a message without a link.
    m.data = d.is_string() ? d.get<std::string>() : (d.is_null() ? "" : d.dump());
  }
  return m;
}

// ---- an item

MessageItem::MessageItem() { requestType = RequestType::POST; }

void MessageItem::OnEnable() {
  BaseRequest::OnEnable();
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
  // An error ends the step of a sequence waiting on this item.
  OnServerError = [this](OpCode, const Json& error) {
    // When the request is going to be repeated, the callback stays stored, and the answer to the
    // repeat completes the step.
    if (!SilentSignInWillRepeat(error)) Finish();
  };
}

void MessageItem::OnDestroy() {
  // Other code calls through CurSubMenuOwner, so it must not keep pointing at a destroyed row.
  if (CurSubMenuOwner == this) CurSubMenuOwner = nullptr;
  BaseRequest::OnDestroy();
}

std::string MessageItem::CutText() const {
  // The cut text is a prefix of the message, so comparing byte sizes is enough to tell whether
  // anything was dropped.
  std::string shown = FirstCharacters(MessageData.message, maxCharsShow);
  // A cut preview says so; the whole text opens on a tap.
  if (shown.size() < MessageData.message.size()) shown += "\u2026";
  return shown;
}

void MessageItem::SetData(const MessegesHolder::MessagesStruct& record) {
  MessageData = record;
  if (DateText) DateText->SetText(LocalShortDateTime(record.sent_time));
  isReaded = record.is_new != "1";
  const std::string sender = "От: " + record.sender_fio;
  if (SenderText) SenderText->SetText(isReaded ? sender : "<b>" + sender + "</b>");
  // The bold tags go around the text after cutting, so the cut cannot fall inside a tag and the
  // tags do not use up the character limit.
  if (Text) Text->SetText(isReaded ? CutText() : "<b>" + CutText() + "</b>");
}

// Redraws the labels without bold. The is_new text in MessageData keeps its old value; the bulk
// routines look at isReaded.
void MessageItem::MakeRead() {
  isReaded = true;
  if (SenderText) SenderText->SetText("От: " + MessageData.sender_fio);
  if (Text) Text->SetText(CutText());
}

void MessageItem::OnPointerDown(engine::PointerEventData& e) { OnPress(e.position); }
void MessageItem::OnPointerUp(engine::PointerEventData&) { OnRelease(); }

void MessageItem::OnPress(engine::Vec2 at) {
  // A press refused here leaves isPressed unset, so the release that follows makes no click.
  if (CurSubMenuOwner || isSubContentShowed) return;
  pressAt_ = at;
  pressY_ = engine::WorldRect(GetNode()).y;
  isPressed = true;
  pressTime_ = Time();
}

void MessageItem::Update() {
  if (!isPressed) return;
  // Scrolling moves the item under the finger: that is no long press.
  const float moved = std::abs(engine::WorldRect(GetNode()).y - pressY_) / 1280.f;
  // The shift is measured as a fraction of 1280 units, so the limit is 12.8: a move of 13 gives
  // 0.0102 and cancels the press. The release then finds isPressed false and does not count as a
  // tap either.
  if (moved > 0.01f) {
    isPressed = false;
    return;
  }
  if (!isSubContentShowed && Time() - pressTime_ > showSubContentTime) ShowSubContent();
}

// isPressed still set here means neither scrolling nor a long press took place, so it was a tap.
// After a long press ShowSubContent has cleared it, and the release just marks the menu as ready
// to be hidden.
void MessageItem::OnRelease() {
  if (isPressed) {
    isPressed = false;
    OnClick();
  }
  if (isSubContentShowed) subContentCanBeHiden = true;
}

// With a menu open the tap closes it and does nothing more. Otherwise the message opens in a
// popup, chosen by whether it carries link data, and is reported to the server as read.
void MessageItem::OnClick() {
  if (CurSubMenuOwner) {
    CurSubMenuOwner->HideSubContent();
    return;
  }
  if (MessageData.data.empty()) {
    MessagePopupData popup{MessageData.sender_id, MessageData.sender_fio, MessageData.message, 0};
    MessagePopup::Show(popup, {});
  } else {
    InfoPopup::Show(InfoPopupData(MessageData.sender_fio, MessageData.message, 0, "Перейти в розыгрыш",
                                  "Закрыть", "", Guard([this] {
                                    // The link is parsed when the button is pressed, so a message
                                    // with a malformed link can still be read; its button then
                                    // opens nothing.
                                    auto link = ParseCommentLink(MessageData.data);
                                    if (link && openComment) openComment(link->first, link->second);
                                  }),
                                  {}, true, true));
  }
  MakeReadRequest({});
}

// The row keeps its unread look until the answer arrives in Respond. There is one callback slot
// per row, so a new request replaces a callback still waiting there without calling it.
void MessageItem::MakeReadRequest(std::function<void()> onComplete) {
  OnConmplete = std::move(onComplete);
  SetRequestTypeAndResetData(RequestType::GET, OpCode::read_message);
  AddData("message_id", MessageData.id);
  MakeRequest();
}

void MessageItem::RemoveMessage(std::function<void()> onComplete) {
  OnConmplete = std::move(onComplete);
  // A row being removed gives up its claim on the menu, since OnPress turns presses away as long
  // as an owner is set.
  if (CurSubMenuOwner == this) CurSubMenuOwner = nullptr;
  SetRequestTypeAndResetData(RequestType::POST, OpCode::delete_message);
  AddData("message_id", MessageData.id);
  MakeRequest();
}

void MessageItem::BanUser() {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::ban_user);
  AddData("user_id", MessageData.sender_id);
  AddData("ban", "1");
  MakeRequest();
}

std::string MessageItem::Quote() const {
  return "\n\n" + MessageData.sender_fio + " " + LocalizationModel::GetTextVariantById("писал(a)") + ":\n" +
         MessageData.message;
}

void MessageItem::Answer() {
  HideSubContent();
  if (answer) answer(MessageData.sender_id, MessageData.sender_fio, Quote());
}

// The callback is taken out of its slot before it runs. It can therefore start another request on
// this row and store a new callback without losing it, and a second Finish does nothing.
void MessageItem::Finish() {
  auto done = std::move(OnConmplete);
  OnConmplete = nullptr;
  if (done) done();
}

void MessageItem::Respond(const ServerRespond& r) {
  switch (r.opCode) {
    case OpCode::read_message:
      MakeRead();
      if (MessageReadedOrRemoved) MessageReadedOrRemoved(MessageData.id);
      Finish();
      break;
    case OpCode::delete_message: {
      auto* element = GetNode().GetComponent<engine::LayoutElement>();
      if (!element) element = &GetNode().AddComponent<engine::LayoutElement>();
      // Starting height of the collapse. From 120, a tween value of 0.25 gives a height of 90 and
      // an alpha of 0.75.
      const float from = std::max(1.f, GetNode().Rect().sizeDelta.y);
      engine::CanvasGroup* fade = GetNode().GetComponent<engine::CanvasGroup>();
      if (!fade) fade = &GetNode().AddComponent<engine::CanvasGroup>();
      engine::TweenSpec shrink;
      shrink.duration = 0.3;
      shrink.ease = engine::easing::InCubic;
      shrink.apply = [element, fade, from](float t) {
        // Without this a minimum height on the element would hold the row open while the preferred
        // height shrinks.
        element->SetMinHeight(0);
        element->SetPreferredHeight(from * (1 - t));
        fade->SetAlpha(1 - t);
      };
      // The row is switched off but stays in the page's list until the next InitMessages;
      // RemoveReadRoutine skips such rows by their active flag.
      shrink.onComplete = [this] { GetNode().SetActive(false); };
      Tween(std::move(shrink));
      if (MessageReadedOrRemoved) MessageReadedOrRemoved(MessageData.id);
      // Completion is reported without waiting for the animation, so a bulk delete moves on while
      // this row is still shrinking.
      Finish();
      break;
    }
    case OpCode::ban_user:
      InfoPopup::Show(
          InfoPopupData("БЛОКИРОВКА ПОЛЬЗОВАТЕЛЯ",
                        "Пользователь " + MessageData.sender_fio +
                            " помещен в чёрный список. Вы можете разблокировать его в любое время.",
                        0, "OK", "", "", {}, {}, false, true));
      break;
    default:
      break;
  }
}

void MessageItem::ShowSubContent() {
  isSubContentShowed = true;
  // Ends the press, so Update does not open the menu again and the coming release is not taken for
  // a tap.
  isPressed = false;
  if (auto* links = SceneLinks::Of(*this)) links->lightHaptic();
  if (SubContent) SubContent->SetActive(true);
  OnShowSubContent();
  // The claim on CurSubMenuOwner and the page's callback, which may scroll the list to the bottom,
  // come 0.1 s after the menu is shown.
  Invoke(
      [this] {
        CurSubMenuOwner = this;
        OnShowSubContentDelayed();
        if (OnShowSubContentAction) OnShowSubContentAction(*this);
      },
      0.1);
}

// Does nothing for a row whose menu is not shown, so the hide hooks run once per opening. A claim
// held by another row is left alone.
void MessageItem::HideSubContent() {
  if (!isSubContentShowed) return;
  if (CurSubMenuOwner == this) CurSubMenuOwner = nullptr;
  isSubContentShowed = false;
  subContentCanBeHiden = false;
  if (SubContent) SubContent->SetActive(false);
  OnHideSubContent();
  Invoke([this] { OnHideSubContentDelayed(); }, 0.1);
}

// ---- the page

void MessagesPage::OnEnable() {
  BaseRequest::OnEnable();
  // A store set from outside before enabling is kept; otherwise the page uses its own.
  if (!store) store = &ownStore_;
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode != OpCode::get_messages) return;
    if (sequenceLoader) {
      sequenceLoader->Destroy();
      sequenceLoader = nullptr;
    }
    // Cleared before the list is checked, so a reply without a "messages" array leaves an empty
    // page, not old rows.
    store->messages.clear();
    sequenceInprogress = false;
    const Json* list = nullptr;
    if (r.data && r.data->is_object()) {
      auto it = r.data->find("messages");
      if (it != r.data->end() && it->is_array()) list = &*it;
    }
    if (!list) engine::Log("[LOG][MESSAGES] the reply has no \"messages\" list");
    if (list)
      for (const auto& item : *list)
        if (item.is_object()) store->messages.push_back(MessegesHolder::FromReply(item));
    InitMessages();
  };
}

void MessagesPage::Fetch() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_messages);
  MakeRequest();
}

void MessagesPage::InitMessages() {
  for (auto* item : items) {
    item->GetNode().SetName("Destroyed");
    item->GetNode().SetActive(false);
    item->GetNode().Destroy();
  }
  // Dropping the old pointers is also what tells a running bulk routine that its rows are gone.
  items.clear();
  if (olderMarker) olderMarker->Destroy();
  olderMarker = nullptr;
  if (!Container || !itemTemplate) return;
  for (const auto& record : store->messages) {
    if (items.size() > maxMessagesOnScreen) break;
    auto& item = itemTemplate(*Container);
    item.SetData(record);
    item.GetNode().SetName("Message" + record.id);
    item.MessageReadedOrRemoved = Guard([this](const std::string& id) { MessageReadedOrRemoved(id); });
    item.OnShowSubContentAction = Guard([this](MessageItem& i) { CheckIfLast(i); });
    items.push_back(&item);
  }
  // Fewer rows than records means that the screen limit cut the list, and the marker is put after
  // the last row.
  if (items.size() < store->messages.size() && olderTemplate) olderMarker = &olderTemplate(*Container);
  if (Empty) Empty->SetActive(store->messages.empty());
  Container->MarkLayoutDirty();
}

// Passes on at most one notice per second and drops the rest, with no later delivery. After one at
// 10.0, a notice at 10.5 is lost and one at 11.2 goes through.
void MessagesPage::MessageReadedOrRemoved(const std::string& messId) {
  if (Time() - lastTimeUpdate <= 1.0) return;
  lastTimeUpdate = Time();
  OnMessageReadedOrRemoved(messId);
}

void MessagesPage::CheckIfLast(MessageItem& item) {
  if (!items.empty() && items.back() == &item && scrollToBottom) scrollToBottom();
}

void MessagesPage::OptionsClick() {
  auto pick = Guard([this](const std::string& id) { OnSubMenuClick(id); });
  SubMenuController::ShowMenu(
      {{"0", LocalizationModel::GetTextVariantById("Чёрный список"), pick},
       {"1", LocalizationModel::GetTextVariantById("Отметить все как прочитанное"), pick},
       {"2", LocalizationModel::GetTextVariantById("Удалить прочитанные"), pick}});
}

void MessagesPage::OnSubMenuClick(const std::string& id) {
  if (sequenceInprogress) return;
  if (id == "0") {
    if (openBlackList) openBlackList();
  } else if (id == "1") {
    ReadAll();
  } else if (id == "2") {
    InfoPopup::Show(InfoPopupData("Удалить прочитанные", "Уверены?", 0, "Удалить", "Отмена", "",
                                  Guard([this] { RemoveAllReaded(); }), {}, true, true));
  }
}

void MessagesPage::BeginSequence(bool freezeLayout) {
  sequenceInprogress = true;
  // A loader left by a routine that was stopped midway is reused, so a second one is not stacked
  // on it.
  if (!sequenceLoader && loaderTemplate)
    sequenceLoader = &loaderTemplate(LoaderParent ? *LoaderParent : GetNode());
  if (freezeLayout) SetLayoutOn(false);
}

void MessagesPage::EndSequence() {
  SetLayoutOn(true);
  if (sequenceLoader) sequenceLoader->Destroy();
  sequenceLoader = nullptr;
  sequenceInprogress = false;
}

// With the layout group and the size fitter off, the container is not laid out again for each
// removed row. Turning them on needs the dirty mark, so that changes made meanwhile take effect.
void MessagesPage::SetLayoutOn(bool on) {
  if (!Container) return;
  if (auto* group = Container->GetComponent<engine::VerticalLayoutGroup>()) group->SetEnabled(on);
  if (auto* fit = Container->GetComponent<engine::ContentSizeFitter>()) fit->SetEnabled(on);
  if (on) Container->MarkLayoutDirty();
}

void MessagesPage::ReadAll() {
  // A stopped routine does not reach its EndSequence; the new one's EndSequence restores the
  // layout and removes the loader for both.
  StopAllRoutines();
  StartRoutine(ReadAllRoutine());
}

void MessagesPage::RemoveAllReaded() {
  StopAllRoutines();
  StartRoutine(RemoveReadRoutine());
}

engine::Routine MessagesPage::ReadAllRoutine() {
  BeginSequence(false);
  // Walks a copy, because a reply arriving during a wait can rebuild items. A pointer is looked up
  // in the current list before it is followed, since its row may have been destroyed.
  const std::vector<MessageItem*> walk = items;
  for (auto* item : walk) {
    if (std::find(items.begin(), items.end(), item) == items.end() || item->isReaded) continue;
    // The callback shares ownership of the flag, so an answer that comes after the timeout still
    // writes to valid memory. The raw pointer used for polling stays valid because done lives in
    // the coroutine across the wait.
    auto done = std::make_shared<bool>(false);
    item->MakeReadRequest([done] { *done = true; });
    const double until = Time() + stepTimeout;
    bool* flag = done.get();
    const MessagesPage* self = this;
    // Resumes on an answer, on an error that ends in Finish, or after stepTimeout, so one silent
    // request cannot stall the whole walk.
    co_await engine::Until([flag, self, until] { return *flag || self->Time() > until; });
    if (!*done) engine::Log("[LOG][MESSAGES] a read step had no answer; the sequence goes on");
  }
  EndSequence();
}

engine::Routine MessagesPage::RemoveReadRoutine() {
  BeginSequence(true);
  const std::vector<MessageItem*> walk = items;
  for (auto* item : walk) {
    if (std::find(items.begin(), items.end(), item) == items.end()) continue;
    // Unread rows are kept, and rows already collapsed by an earlier delete are not requested
    // again.
    if (!item->isReaded || !item->GetNode().ActiveSelf()) continue;
    auto done = std::make_shared<bool>(false);
    item->RemoveMessage([done] { *done = true; });
    const double until = Time() + stepTimeout;
    bool* flag = done.get();
    const MessagesPage* self = this;
    co_await engine::Until([flag, self, until] { return *flag || self->Time() > until; });
    if (!*done) engine::Log("[LOG][MESSAGES] a remove step had no answer; the sequence goes on");
  }
  EndSequence();
  // Asks for the list anew, so the reply replaces the switched-off rows and can bring in records
  // that did not fit before.
  Fetch();
  if (scrollToBottom) scrollToBottom();
}

}  // namespace lumora
