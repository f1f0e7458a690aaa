#include "plays/home_reloader.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/node.h"
#include "engine/ui/event_system.h"
#include "engine/ui/scroll_rect.h"
#include "plays/home_page_request.h"

namespace lumora {

void PullIndicator::SetAngle(float degrees) {
  angle_ = std::fmod(degrees, 360.0f);
  const size_t n = dots.size();
  for (size_t i = 0; i < n; ++i) {
    const float a =
        (angle_ + 360.0f * static_cast<float>(i) / static_cast<float>(n)) * std::numbers::pi_v<float> / 180;
    dots[i]->Rect().anchoredPosition = {radius * std::cos(a), radius * std::sin(a)};
    dots[i]->MarkLayoutDirty();
  }
}

void PullIndicator::Update() {
  if (spinning_) SetAngle(angle_ + spinDegreesPerSecond * static_cast<float>(DeltaTime()));
}

float HomeReloader::PullY() const {
  // The canvas is y-down: content pulled down sits at a positive offset.
  engine::Node* content = scroll ? scroll->Content() : nullptr;
  return content ? -content->Rect().anchoredPosition.y : 0;
}

void HomeReloader::Update() {
  if (pointerDown) {
    isMouseDown = pointerDown();
  } else {
    auto* events = engine::EventSystem::Current();
    isMouseDown = events && events->AnyPointerDown();
  }
  if (needCheckReload && !isMouseDown) {
    needCheckReload = false;
    ReloadCheck();
  }
  if (reloading_ && (!homePage || !homePage->Loading() || Time() - reloadStart_ > reloadTimeout)) {
    reloading_ = false;
    HideIndicator();
  }
}

void HomeReloader::HideIndicator() {
  if (indicator) indicator->SetOpacity(0);
  if (animation) animation->SetSpinning(false);
  needCheckReload = false;
}

void HomeReloader::UpadateAlpha() {
  if (reloading_) return;  // the indicator stays until the reply
  const float y = PullY();
  if (isMouseDown && y < -1) {
    if (indicator) {
      indicator->Rect().anchoredPosition.y = -y * 0.5f;  // half the pull, downwards on this canvas
      // Fully there at half the pull that reloads: a pull is seen from its start.
      indicator->SetOpacity(std::min(1.0f, -y / (maxDist / 2)));
      indicator->MarkLayoutDirty();
    }
    if (animation && !animation->Spinning()) animation->SetAngle(y);
    if (y < -maxDist / 5) {
      if (animation && y < -maxDist) animation->SetSpinning(true);
      needCheckReload = true;
      releaseY_ = y;
      return;
    }
  }
  HideIndicator();
}

void HomeReloader::ReloadCheck() {
  // The pull at release decides: the list may already spring back in the frame it is released.
  if (releaseY_ < -maxDist) {
    if (homePage) {
      // This indicator is the one the wait shows: no second one over the page.
      const bool preloader = homePage->needPreloder;
      homePage->needPreloder = false;
      homePage->ForceReload();
      homePage->needPreloder = preloader;
    }
    if (!homePage || !homePage->Loading()) {
      HideIndicator();
      return;
    }
    reloading_ = true;
    reloadStart_ = Time();
    if (indicator) {
      indicator->Rect().anchoredPosition.y = restY;
      indicator->SetOpacity(1);
      indicator->MarkLayoutDirty();
    }
    if (animation) animation->SetSpinning(true);
  }
}

}  // namespace lumora
