/*
 * Runs a five-star rating popup and a bare request that reports the same two fields, rate and
 * text. A tap moves curIndex, which counts from zero, and cross-fades the lit stars. Confirming
 * then reads curIndex to choose between the feedback field and the store page with an immediate
 * report. Reports send curIndex + 1, and an answer with the popup's own opCode closes it.
 */
#include "engagement/rate_us.h"

#include "core/info_popup_data.h"
#include "core/protocol/op_code.h"
#include "core/scene_links.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "services/localization_model.h"
#include "ui/info_popup.h"
#include "ui/popup_base.h"
#include "ui/small_widgets.h"

namespace lumora {

RateUsPopup::RateUsPopup() {
  opCode = OpCode::rate_us;
  requestType = RequestType::POST;
  needPreloder = true;
}

void RateUsPopup::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode != opCode) return;
    if (TextMessage) TextMessage->SetText("");
    InfoPopup::Show(LocalizationModel::GetTextVariantById("Спасибо!"),
                    LocalizationModel::GetTextVariantById("Спасибо за ваш отзыв!"));
    if (popup) popup->Hide();
  };
}

void RateUsPopup::OnStarClicked(int index) {
  if (index < 0 || index > 4) return;
  if (index == 4)
    OnFiveStarsSelected();
  else
    OnFiveStarsUnSelected();
  SoundsController::PlaySound("tap");
  // Taken before curIndex moves below, so it compares with the previous choice. From index 4 to 1,
  // star 4 goes first with no delay and star 0 last, after 0.4 s.
  const bool rising = index > curIndex;
  for (int a = 0; a < 5; ++a) {
    // Rising lights from the first star on; falling or equal goes from the last one back.
    const int i = rising ? a : 4 - a;
    engine::Node* star = allStars[static_cast<size_t>(i)];
    if (!star) continue;
    const float target = i <= index ? 1.0f : 0.0f;
    // A fade still pending from an earlier tap would land after this one and undo it: stopped
    // whichever way the stars move.
    if (fades_[static_cast<size_t>(i)]) StopRoutine(fades_[static_cast<size_t>(i)]);
    const double delay = 0.1 * a;
    // Invoke and FadeTo are refused on an inactive component, so the final opacity is set
    // directly.
    if (!IsActiveAndEnabled()) {
      star->SetOpacity(target);
      continue;
    }
    // The slot holds the delayed call's id first and the fade's id afterwards, so the next tap can
    // stop whichever is pending.
    fades_[static_cast<size_t>(i)] = Invoke(
        Guard([this, star, target, i] { fades_[static_cast<size_t>(i)] = FadeTo(*star, target, 0.2); }),
        delay);
  }
  curIndex = index;
}

void RateUsPopup::OnRateUsClicked() {
  // Indexes 0 to 2 are one to three stars; index 3 already means four.
  if (curIndex < 3) {
    OnShowFeedback();
    return;
  }
  if (auto* links = SceneLinks::Of(*this); links && !storePageUrl.empty()) links->openUrl(storePageUrl);
  SendFeedback();
}

void RateUsPopup::SendFeedback() {
  SetRequestTypeAndResetData(RequestType::POST, opCode);
  AddData("rate", std::to_string(curIndex + 1));
  AddData("text", TextMessage ? TextMessage->GetText() : std::string());
  MakeRequest();
}

void RateUsPopup::OnCloseClicked() {
  if (popup) popup->Hide();
}

RateUsRequest::RateUsRequest() {
  opCode = OpCode::rate_us;
  requestType = RequestType::POST;
  needPreloder = false;
}

void RateUsRequest::SendRating(int stars, const std::string& text) {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::rate_us);
  AddData("rate", std::to_string(stars));
  AddData("text", text);
  MakeRequest();
}

}  // namespace lumora
