/*
 * Shows two kinds of modal popup through static calls. InfoPopup::Show reaches the live popup
 * through hooks set in Awake, or queues the request while isOpened; Display fills the widgets,
 * Press runs the button's callback, and Hide takes the next request from the queue. MessagePopup
 * is reached through instance_ and keeps a single message with no queue.
 */
#include "ui/info_popup.h"

#include <algorithm>

#include "core/scene_links.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/utf8.h"
#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text_target.h"
#include "services/localization_model.h"

namespace lumora {

namespace {
void SetText(engine::TextTarget* t, std::string text) {
  if (t) t->SetText(std::move(text));
}
// The card follows its content up to this height; a body that does not fit its content takes
// the height as it is.
void SetBodyMaxHeight(engine::Node* body, float h, float scale, float maxHeight) {
  if (!body) return;
  // The scale applies before the cap: a height of 1200 at scale 0.5 gives 600, which a maxHeight
  // of 500 cuts to 500.
  const float cap = std::min(h * scale, maxHeight);
  if (auto* fit = body->GetComponent<engine::ContentSizeFitter>()) {
    fit->SetMaxHeight(cap);
    return;
  }
  body->Rect().sizeDelta.y = cap;
  body->MarkLayoutDirty();
}
// A new text is read from its start, not from where the last one was scrolled to.
void ScrollToStart(engine::TextTarget* text) {
  auto* label = dynamic_cast<engine::Label*>(text);
  engine::Node* content = label ? label->GetNode().Parent() : nullptr;
  engine::Node* view = content ? content->Parent() : nullptr;
  auto* scroll = view ? view->GetComponent<engine::ScrollRect>() : nullptr;
  // Only a label lying directly in a scroll view's content is rewound; a text placed elsewhere is
  // left alone.
  if (!scroll || scroll->Content() != content) return;
  // Stopped first, or leftover motion could carry the new text away from its start.
  scroll->StopMovement();
  content->Rect().anchoredPosition.y = 0;
  content->MarkLayoutDirty();
}
}  // namespace

// ---------------------------------------------------------------- InfoPopup

InfoPopup::InfoPopup() : PopupBase(PopupType::Info) {}
InfoPopup::~InfoPopup() = default;

void InfoPopup::Awake() {
  PopupBase::Awake();
  topmost = this;
  // These hooks are the only way the static Show reaches a popup; while they are empty, a request
  // is logged and dropped.
  showOneHook_ = Guard([this](const InfoPopupData& d) { ShowPopup(d); });
  showTwoHook_ = Guard([this](const InfoPopupData& d) { ShowWithTwoButtons(d); });
}

void InfoPopup::OnDestroy() {
  PopupBase::OnDestroy();
  showOneHook_ = nullptr;
  showTwoHook_ = nullptr;
  // Waiting requests hold callbacks into the scene that goes with this popup.
  isOpened = false;
  PopupsOrder.clear();
  CurPopupData = {};
}

bool InfoPopup::Available() { return static_cast<bool>(showOneHook_) && static_cast<bool>(showTwoHook_); }

void InfoPopup::Show(InfoPopupData data) {
  if (isOpened) {
    PopupsOrder.push_back(std::move(data));
    return;
  }
  // A copy, so the callable outlives the call even if OnDestroy clears the static hook meanwhile.
  auto hook = data.TwoButtons ? showTwoHook_ : showOneHook_;
  if (!hook) {
    engine::Log("[LOG][INFO_POPUP] no info popup to show \"" + data.title + "\"");
    return;
  }
  hook(data);
}

void InfoPopup::Show(const InfoPopupData& data, std::function<void()> callbackRight,
                     std::function<void()> callbackLeft, bool twoButtons, bool forceCloseOnPressAnyBtns) {
  InfoPopupData copy = data;
  copy.CallbackRight = std::move(callbackRight);
  copy.CallbackLeft = std::move(callbackLeft);
  copy.TwoButtons = twoButtons;
  copy.ForceClosePressBtns = forceCloseOnPressAnyBtns;
  Show(std::move(copy));
}

void InfoPopup::Show(std::string title, std::string text) {
  Show(InfoPopupData(std::move(title), std::move(text), 0, "OK", "Отмена", "", {}, {}, false, true));
}

void InfoPopup::ShowPopup(const InfoPopupData& data) { Display(data, false); }
void InfoPopup::ShowWithTwoButtons(const InfoPopupData& data) { Display(data, true); }

void InfoPopup::Display(const InfoPopupData& data, bool twoButtons) {
  CurPopupData = data;
  CurPopupData.TwoButtons = twoButtons;
  // Numbers each display, so Press can tell whether its callback has put up another request.
  ++shownCount_;
  SetText(Title, data.title.empty() ? "INFO" : data.title);
  SetText(InfoText, data.infoText);
  SetText(MainBtnTitle, data.MainBtnTitle);
  if (SecondBtn) SecondBtn->SetActive(twoButtons);
  if (twoButtons) SetText(SecondBtnTitle, data.SecondBtnTitle);
  ScrollToStart(InfoText);
  SetBodyMaxHeight(Body, data.size == 0 ? bodyDefSize : data.size, bodyScale, bodyMaxHeight);
  if (ContentImage) {
    ContentImage->SetActive(!data.ContentImage.empty());
    if (auto* links = SceneLinks::Of(*this); links && !data.ContentImage.empty())
      links->loadPicture(*ContentImage, data.ContentImage);
  }
  isOpened = true;  // before OnShow, so its handlers queue further requests
  PopupBase::Show();
}

void InfoPopup::PressMainBtn() { Press(true); }
void InfoPopup::PressSecondBtn() { Press(false); }

void InfoPopup::Press(bool main) {
  if (!isOpened) return;
  // Everything needed later is copied before the call, since the callback may close this request
  // and let the next one overwrite CurPopupData.
  auto callback = main ? CurPopupData.CallbackRight : CurPopupData.CallbackLeft;
  bool closeAfter = CurPopupData.ForceClosePressBtns;
  uint64_t shown = shownCount_;
  auto life = Life();
  if (callback) callback();
  // The callback may have destroyed this popup, so no member may be touched past this point.
  if (life.expired()) return;
  // A callback that closed this request (or put up another) has already decided.
  if (closeAfter && isOpened && shown == shownCount_) Close();
}

void InfoPopup::Hide() {
  // Read before the flag is cleared: hiding a popup that is not open must not pull a request from
  // the queue.
  bool wasOpen = isOpened;
  PopupBase::Hide();
  // Must be false before Show below, which would otherwise put the request back in the queue. With
  // A open and B, C waiting, closing A shows B and leaves C queued.
  isOpened = false;
  if (!wasOpen) return;
  if (!PopupsOrder.empty()) {
    InfoPopupData next = std::move(PopupsOrder.front());
    PopupsOrder.pop_front();
    Show(std::move(next));
  }
}

// ---------------------------------------------------------------- MessagePopup

MessagePopup::MessagePopup() : PopupBase(PopupType::None) {}
MessagePopup::~MessagePopup() {
  // Another popup may have taken over instance_ since, and must keep it.
  if (instance_ == this) instance_ = nullptr;
}

void MessagePopup::Awake() {
  PopupBase::Awake();
  instance_ = this;
}

void MessagePopup::OnDestroy() {
  PopupBase::OnDestroy();
  if (instance_ == this) instance_ = nullptr;
}

float MessagePopup::BodyHeight(const MessagePopupData& d) {
  if (d.size != 0) return d.size;
  // Counts code points, not bytes, as a Cyrillic letter takes two bytes in UTF-8. 250 characters
  // give 1700; from 600 on the limit of 2400 holds.
  double chars = static_cast<double>(engine::CountCodePoints(d.infoText));
  return static_cast<float>(std::min(2400.0, 1200.0 + 100.0 * chars / 50.0));
}

std::string MessagePopup::QuoteText(const MessagePopupData& d) {
  return "\n\n" + d.fio + " " + LocalizationModel::GetTextVariantById("писал(a)") + ":\n" + d.infoText;
}

void MessagePopup::Show(const MessagePopupData& data, std::function<void()> callback) {
  if (!instance_) {
    engine::Log("[LOG][MESSAGE_POPUP] no message popup in the scene");
    return;
  }
  instance_->Display(data, std::move(callback));
}

void MessagePopup::Display(const MessagePopupData& d, std::function<void()> callback) {
  data = d;
  // A message shown over another replaces the earlier callback, which then does not run.
  callback_ = std::move(callback);
  SetText(Tittle, d.fio.empty() ? "INFO" : d.fio);
  SetText(InfoText, d.infoText);
  ScrollToStart(InfoText);
  SetBodyMaxHeight(Body, BodyHeight(d), bodyScale, bodyMaxHeight);
  PopupBase::Show();
}

void MessagePopup::Answer() {
  // The composer opens before Hide, so the close callback runs after it.
  if (OpenComposer) OpenComposer(data.id, data.fio, QuoteText(data));
  Hide();
}

void MessagePopup::Hide() {
  bool wasShown = IsShown();
  PopupBase::Hide();
  if (!wasShown) return;
  // Taken out of the member before the call, so it runs once and a callback that shows another
  // message can store its own.
  auto cb = std::move(callback_);
  callback_ = nullptr;
  if (cb) cb();
}

}  // namespace lumora
