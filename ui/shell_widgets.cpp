/*
 * Fades a row of loading dots from the clock and fills a banner popup with data that
 * BannerController hands over. The popup registers Display in Awake and unregisters when
 * destroyed; Display keeps a copy of the data, which both press handlers read later.
 */
#include "ui/shell_widgets.h"

#include <cmath>

#include "core/scene_links.h"
#include "engine/core/node.h"
#include "engine/ui/text_target.h"

namespace lumora {

void LoadingDots::Update() {
  if (dots.empty() || period <= 0) return;
  double phase = std::fmod(Time(), period) / period;
  for (size_t i = 0; i < dots.size(); ++i) {
    // Dot i runs i/n of a period behind the first; the added 1 keeps fmod's argument positive.
    // Three dots at phase 0 get 0, 0.67 and 0.33, so opacities of 1, 0.53 and 0.77.
    double local = std::fmod(phase + 1.0 - static_cast<double>(i) / static_cast<double>(dots.size()), 1.0);
    if (dots[i]) dots[i]->SetOpacity(static_cast<float>(0.3 + 0.7 * (1.0 - local)));
  }
}

void BannerPopup::Awake() {
  PopupBase::Awake();
  BannerController::Instance().RegisterPopup(Guard([this](const BannerPopupData& d) { Display(d); }));
}

void BannerPopup::OnDestroy() {
  PopupBase::OnDestroy();
  BannerController::Instance().UnregisterPopup();
}

void BannerPopup::Display(const BannerPopupData& data) {
  data_ = data;
  if (Text) Text->SetText(data.desc);
  if (TextBlock) TextBlock->SetActive(BannerController::ShowsText(data));
  if (ActionBtn) ActionBtn->SetActive(BannerController::ShowsActionButton(data));
  if (auto* links = SceneLinks::Of(*this); Picture && links && !data.url.empty())
    links->loadPicture(*Picture, data.url);
  Show();
}

void BannerPopup::PressAction() {
  auto data = data_;
  Hide();
  auto* links = SceneLinks::Of(*this);
  BannerController::PressAction(data, [links](const std::string& url) {
    if (links) links->openUrl(url);
  });
}

void BannerPopup::PressClose() {
  // Copied before Hide, so the callback survives whatever hiding does to data_.
  auto onClose = data_.onClose;
  Hide();
  if (onClose) onClose();
}

}  // namespace lumora
