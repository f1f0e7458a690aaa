/*
 * Two forms that post text under the same send_message operation: a popup addressed to one user
 * and a support form with a theme. In both, Send checks the input, disables the button and posts,
 * while the handlers set in OnEnable clear the form after success and enable the button after an
 * error. The popup takes its recipient and quote from WriteMessage, which has to run before Send.
 */
#include "messaging/writers.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"
#include "services/localization_model.h"
#include "ui/pickers.h"

namespace lumora {
namespace {

void ThankYou(BaseRequest& r) {
  r.ShowInfoPopup(LocalizationModel::GetTextVariantById("Спасибо!"),
                  LocalizationModel::GetTextVariantById("Сообщение отправлено."), {});
}

}  // namespace

// ---- the message popup

void SendMessagePopupController::OnEnable() {
  BaseRequest::OnEnable();
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode != OpCode::send_message) return;
    // SendBtn stays disabled here; WriteMessage enables it when the popup is next opened.
    if (Input) Input->SetText("");
    ThankYou(*this);
    OnSent();
    Hide();
  };
  // A refused message leaves the text for another try.
  OnServerError = [this](OpCode, const Json&) {
    if (SendBtn) SendBtn->SetInteractable(true);
  };
}

void SendMessagePopupController::OnDestroy() {
  // The check keeps an older popup from wiping the pointer of a newer one that has called Init
  // since.
  if (Instance == this) Instance = nullptr;
  BaseRequest::OnDestroy();
}

void SendMessagePopupController::WriteMessage(const std::string& recepientId,
                                              const std::string& recipientName, const std::string& _reText) {
  // With no callback set there is no check. A refusal leaves the previous recipient and quote in
  // place and does not open the popup.
  if (checkRegistration && !checkRegistration()) return;
  if (RecipientName) RecipientName->SetText(recipientName);
  RecepientId = recepientId;
  reText = _reText;
  SetReText();
  if (SendBtn) SendBtn->SetInteractable(true);
  Show();
}

void SendMessagePopupController::SetReText() {
  if (!QuoteText) return;
  QuoteText->SetText(reText);
  if (QuoteBlock) QuoteBlock->SetActive(!reText.empty());
}

void SendMessagePopupController::Send() {
  const std::string text = Input ? Input->GetText() : "";
  // Only the typed text is tested, so a quote cannot be sent alone.
  if (text.empty()) {
    ShowErrorPopup(LocalizationModel::GetTextVariantById("Не добавлен текст"), {});
    return;
  }
  // Stays off until the answer comes, so a second tap does not post the message twice.
  if (SendBtn) SendBtn->SetInteractable(false);
  SetRequestTypeAndResetData(RequestType::POST, OpCode::send_message);
  AddData("receiver_user_id", RecepientId);
  // No separator is added, so the quote has to bring its own: "Hi" and "\n> Hello" go out as
  // "Hi\n> Hello".
  AddData("message", text + reText);
  MakeRequest();
}

void SendMessagePopupController::CancelMessage() {
  ClearFields();
  Hide();
}

void SendMessagePopupController::ClearFields() {
  if (Input) Input->SetText("");
}

void SendMessagePopupController::Show() {
  GetNode().SetActive(true);
  GetNode().SetAsLastSibling();
  OnShow();
}

void SendMessagePopupController::Hide() {
  // Listeners hear this while the node is still active; OnShow likewise comes after activation.
  OnHide();
  GetNode().SetActive(false);
}

// ---- the support form

void SendMessageController::OnEnable() {
  BaseRequest::OnEnable();
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode != OpCode::send_message) return;
    ClearFields();
    ThankYou(*this);
    // Unlike the popup, this form stays open after sending, so the button has to come back here.
    if (SendBtn) SendBtn->SetInteractable(true);
  };
  OnServerError = [this](OpCode, const Json&) {
    if (SendBtn) SendBtn->SetInteractable(true);
  };
}

void SendMessageController::SetThemes(const std::vector<std::pair<std::string, std::string>>& themes) {
  if (!ResonPicker) return;
  // The title takes index 0 with an empty id; Send relies on that to tell whether a theme was
  // picked.
  std::vector<PickerData> data{{"Выберите тему", ""}};
  for (const auto& [text, id] : themes) data.push_back({text, id});
  ResonPicker->AddNewData(std::move(data));
  ResonPicker->SetByIndex(0);
}

void SendMessageController::Send() {
  if (checkRegistration && !checkRegistration()) return;
  const std::string text = Input ? Input->GetText() : "";
  if (text.empty()) {
    ShowErrorPopup(LocalizationModel::GetTextVariantById("Не добавлен текст"), {});
    return;
  }
  // With three themes the picker holds four entries, and indexes 1 to 3 pass. Passing also proves
  // that ResonPicker is set, which the theme_id line below depends on.
  const bool chosen = ResonPicker && ResonPicker->SelectedIndex() > 0 &&
                      static_cast<size_t>(ResonPicker->SelectedIndex()) < ResonPicker->data.size();
  if (!chosen) {
    ShowErrorPopup(LocalizationModel::GetTextVariantById("Не выбрана тема"), {});
    return;
  }
  if (SendBtn) SendBtn->SetInteractable(false);
  SetRequestTypeAndResetData(RequestType::POST, OpCode::send_message);
  AddData("receiver_user_id", "0");
  AddData("theme_id", ResonPicker->data[static_cast<size_t>(ResonPicker->SelectedIndex())].id);
  AddData("message", text);
  MakeRequest();
}

void SendMessageController::ClearFields() {
  if (Input) Input->SetText("");
  if (ResonPicker && !ResonPicker->data.empty()) ResonPicker->SetByIndex(0);
}

}  // namespace lumora
