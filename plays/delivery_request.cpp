/*
 * Checks the delivery form of a play, sends the order and guards against sending it twice. Init
 * sets the play and clears the form, then MakeRequest locks the button and either refuses with a
 * popup or posts the fields. A refusal, a server error or an unreachable server unlocks the button
 * with the typed text kept, while an accepted order clears the form and leads to the first page.
 */
#include "plays/delivery_request.h"

#include "core/shell.h"
#include "engine/core/log.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/toggle.h"
#include "services/localization_model.h"

namespace lumora {
namespace {

std::string TextOf(const engine::InputField* field) { return field ? field->GetText() : std::string(); }

// True for an empty text too, since there is nothing to find in it.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

void ShowFirstPage() {
  if (auto* shell = Shell::Instance()) shell->ShowFirstPage(false);
}

}  // namespace

DeliveryRequest::DeliveryRequest() {
  opCode = OpCode::order_delivery;
  requestType = RequestType::POST;
  needPreloder = true;
}

void DeliveryRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode != OpCode::order_delivery) return;
    Respond(r.data ? *r.data : Json::object());
  };
  // A refused order leaves the typed address for another try.
  OnServerError = [this](OpCode op, const Json& error) {
    if (op != OpCode::order_delivery) return;
    // When the request is going to be repeated after a silent sign-in, the button stays locked, or
    // a press could send a second order.
    if (!SilentSignInWillRepeat(error)) SetOrderUsable(true);
  };
}

void DeliveryRequest::Awake() {
  // After the quiet retries the retry popup offers to send again; the button may too.
  SceneEventsGroup.ServerUnreacheble.Listen(Guard([this] { SetOrderUsable(true); }));
}

// Keeps the flag and the button in step; the flag also stops MakeRequest when OrderBtn is null.
void DeliveryRequest::SetOrderUsable(bool usable) {
  inFlight_ = !usable;
  if (OrderBtn) OrderBtn->SetInteractable(usable);
}

void DeliveryRequest::ResetFields() {
  if (ByPost) ByPost->SetIsOn(true);
  for (auto* field : {City, Str, Building, Block, Apart, Zip})
    if (field) field->SetText("");
  SetOrderUsable(true);
}

void DeliveryRequest::Init(const std::string& id) {
  ResetFields();
  Id = id;
}

void DeliveryRequest::Refuse(const std::string& textId, bool toFirstPage) {
  std::function<void()> then;
  // Without the first page, the popup gets an empty callback and the user stays on the form.
  if (toFirstPage) then = [] { ShowFirstPage(); };
  ShowErrorPopup(LocalizationModel::GetTextVariantById(textId), std::move(then));
  SetOrderUsable(true);
}

void DeliveryRequest::MakeRequest() {
  if (inFlight_) return;
  SetOrderUsable(false);
  if (Id.empty()) {
    Refuse("Розыгрыш не найден", true);
    return;
  }
  // A form without the toggle counts as post. Only post needs city, street, building and zip;
  // block and flat may stay blank.
  const bool byPost = !ByPost || ByPost->IsOn();
  if (byPost &&
      (Blank(TextOf(City)) || Blank(TextOf(Str)) || Blank(TextOf(Building)) || Blank(TextOf(Zip)))) {
    Refuse("Не все поля заполнены", false);
    return;
  }
  SetRequestTypeAndResetData(RequestType::POST, OpCode::order_delivery);
  AddData("play_id", Id);
  AddData("self_delivery", byPost ? "0" : "1");
  AddData("city", TextOf(City));
  AddData("street", TextOf(Str));
  AddData("building", TextOf(Building));
  AddData("corp", TextOf(Block));
  AddData("flat", TextOf(Apart));
  AddData("zip_code", TextOf(Zip));
  // The qualified call reaches the base sender; a plain MakeRequest() would re-enter this override
  // and stop at inFlight_.
  BaseRequest::MakeRequest();
}

void DeliveryRequest::Respond(const Json&) {
  inFlight_ = false;
  engine::Logf("[LOG][DELIVERY] delivery ordered for play {}", Id);
  ShowInfoPopup(LocalizationModel::GetTextVariantById("Заявка принята"),
                LocalizationModel::GetTextVariantById("Спасибо, с Вами свяжется менеджер"), Guard([this] {
                  // The fields are cleared and the button is enabled only from the popup's
                  // callback, not when the reply arrives.
                  ResetFields();
                  ShowFirstPage();
                }));
}

}  // namespace lumora
