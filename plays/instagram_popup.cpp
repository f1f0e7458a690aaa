/*
 * Shows the Instagram accounts of a play as tappable rows and asks for the user's own account
 * before a registration. InstaBlock::Init rebuilds the rows, and a delayed Resize measures them
 * and reports through OnSizeChznged. InstagramPopupController::ShowPopup fills both the input and
 * the rows. From there Send hands control to the OnRegisterClick listeners, and CancelMessage puts
 * the opening account back.
 */
#include "plays/instagram_popup.h"

#include "core/info_popup_data.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text_target.h"
#include "plays/play_helpers.h"
#include "services/localization_model.h"

namespace lumora {

void InstaBlock::Init(const Json& accounts) {
  for (auto* item : items) {
    item->SetActive(false);
    item->Destroy();
  }
  items.clear();
  if (accounts.is_array() && list && itemTemplate) {
    for (const auto& entry : accounts) {
      auto account = AsText(entry);
      if (!account) {
        engine::Log("[LOG][PLAY] an Instagram entry that is not text");
        continue;
      }
      auto& text = itemTemplate(*list);
      text.SetText(ItemText(*account));
      auto* holder = dynamic_cast<engine::Component*>(&text);
      if (!holder) continue;
      engine::Node& node = holder->GetNode();
      // The index counts the kept rows, so skipped entries leave no gap in the names.
      node.SetName("Insta" + std::to_string(items.size()));
      if (auto* button = node.GetComponent<engine::Button>())
        button->onClick.Listen(Guard([this, url = *account] { OpenPlayUrl(*this, url); }));
      items.push_back(&node);
    }
  }
  resizePending_ = true;
  // On an inactive block the flag stays set, and OnEnable schedules the measuring instead.
  if (IsActiveAndEnabled()) Invoke([this] { Resize(); }, 0.1);
}

void InstaBlock::OnEnable() {
  if (resizePending_) Invoke([this] { Resize(); }, 0.1);
}

void InstaBlock::Resize() {
  resizePending_ = false;
  float listHeight = 0;
  if (list) {
    // The list's height is read after a rebuild, so it includes the new rows: offsetY 40 and a
    // list of 120 give a preferred height of 160.
    engine::UiLayout::Rebuild(*list);
    listHeight = list->Rect().sizeDelta.y;
  }
  if (auto* element = GetNode().GetComponent<engine::LayoutElement>())
    element->SetPreferredHeight(offsetY + listHeight);
  GetNode().MarkLayoutDirty();
  if (OnSizeChznged) OnSizeChznged();
}

void InstagramPopupController::Awake() {
  PopupBase::Awake();
  Init();
}

void InstagramPopupController::OnDestroy() {
  // Another popup may have registered since, and its registration must survive this one's end.
  if (instance_ == this) instance_ = nullptr;
  PopupBase::OnDestroy();
}

void InstagramPopupController::Init() { instance_ = this; }

void InstagramPopupController::ShowPopup(const std::string& account, const Json& instaList) {
  inst = account;
  if (input) input->SetText(account);
  if (instaBlock) instaBlock->Init(instaList);
  if (sendBtn) sendBtn->SetInteractable(true);
  Show();
}

void InstagramPopupController::Send() {
  if (!input || input->GetText().empty()) {
    Hide();
    auto L = [](std::string_view id) { return LocalizationModel::GetTextVariantById(id); };
    ShowPlayPopup(L("Внимание!"), L("Поле Instagram аккаунт должно быть заполнено"));
    return;
  }
  OnRegisterClick();
  Hide();
}

void InstagramPopupController::CancelMessage() {
  if (input) input->SetText(inst);
  Hide();
}

}  // namespace lumora
