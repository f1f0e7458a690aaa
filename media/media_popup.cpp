/*
 * Shows the full-screen media viewer, with an optional countdown that must run out before closing
 * counts. Show() hands the data to the one registered popup, which fills the roller and then
 * starts the timer or, without a reward time, reports completion at once. Hide() stops the timer
 * and the videos, and only then tells the callback whether the countdown was over. The countdown
 * runs as a routine whose id is kept in task_, so a later call can stop it.
 */
#include "media/media_popup.h"

#include <cmath>

#include "core/scene_links.h"
#include "core/shell.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "media/image_loader.h"
#include "media/image_roller.h"

namespace lumora {

void MediaPopupCloseTimer::SetTimer(float seconds) {
  if (isShowing) return;
  isShowing = true;
  GetNode().SetActive(true);
  if (TimerText) TimerText->SetText(fmt::format("{}", static_cast<int64_t>(std::nearbyint(seconds))));
  if (task_) StopRoutine(task_);
  task_ = StartRoutine(Count(seconds));
}

void MediaPopupCloseTimer::Stop() {
  isShowing = false;
  if (task_) StopRoutine(task_);
  task_ = 0;
  GetNode().SetActive(false);
}

engine::Routine MediaPopupCloseTimer::Count(float seconds) {
  // Whole seconds only: 3.7 counts 3, 2, 1. Below one second, or for a non-finite value, the loop
  // is skipped and OnComplete comes a frame later.
  int64_t counter = std::isfinite(seconds) ? static_cast<int64_t>(seconds) : 0;
  while (counter > 0) {
    if (TimerText) TimerText->SetText(fmt::format("{}", counter));
    co_await engine::Seconds(1);
    --counter;
  }
  co_await engine::NextFrame();
  if (TimerText) TimerText->SetText("0");
  if (OnComplete) OnComplete();
  co_await engine::Seconds(1);
  // Cleared first, so that Stop() does not try to stop the routine it is being called from.
  task_ = 0;
  Stop();
}

MediaPopup::MediaPopup() : PopupBase(PopupType::None) {}

MediaPopup::~MediaPopup() {
  if (instance_ == this) instance_ = nullptr;
}

void MediaPopup::Awake() {
  PopupBase::Awake();
  instance_ = this;
}

void MediaPopup::OnDestroy() {
  // Another popup may have registered itself since, so only the registered one clears the pointer.
  if (instance_ == this) instance_ = nullptr;
  PopupBase::OnDestroy();
}

void MediaPopup::Show(MediaPopupData data) {
  if (!instance_) {
    engine::Log("[LOG][MEDIA] no media popup");
    return;
  }
  instance_->ShowPopup(std::move(data));
}

void MediaPopup::ShowWithSeekBar(MediaPopupData data) {
  data.showSeekBar = true;
  Show(std::move(data));
}

void MediaPopup::ShowPopup(MediaPopupData data) {
  data_ = std::move(data);
  PopupBase::Show();
  GetNode().SetAsLastSibling();
  if (roller) roller->InitImages(data_.url, data_.desc, data_.stratIndex, false, data_.showSeekBar);
  if (adButton) adButton->SetActive(data_.adPage != "link" || !data_.adLink.empty());
  if (data_.rewardTime > 0) {
    OnAdTimerStart();
    if (closeTimer) {
      closeTimer->OnComplete = Guard([this] { OnAdTimerComplete(); });
      closeTimer->SetTimer(data_.rewardTime);
    }
  } else {
    if (closeTimer) closeTimer->Stop();
    OnAdTimerComplete();
  }
}

void MediaPopup::ClickClose() { Hide(); }

void MediaPopup::Hide() {
  if (!IsShown()) {
    PopupBase::Hide();
    return;
  }
  // Read before Stop() below, which deactivates the timer's node and would make this true every
  // time.
  const bool done = !closeTimer || !closeTimer->GetNode().ActiveSelf();
  // Taken out of data_ so that a second Hide() cannot call it again and a reopening from inside it
  // cannot overwrite it.
  MediaPopupData::CloseCallback callback = data_.callback;
  data_.callback = {};
  // A countdown left running would block the next one (SetTimer ignores calls while showing).
  if (closeTimer) closeTimer->Stop();
  if (roller)
    for (auto* item : roller->AllItems) item->TryStopVideo();
  // Hidden before the callback, which may well open the popup again.
  PopupBase::Hide();
  if (callback) callback(done);
}

void MediaPopup::OpenAdLink() {
  if (data_.adPage == "link") {
    if (data_.adLink.empty()) return;
    if (auto* links = SceneLinks::Of(*this)) {
      links->openUrl(data_.adLink);
    } else if (Shell* shell = Shell::Instance()) {
      shell->OpenUrl(data_.adLink);
    }
    return;
  }
  if (data_.clickCallback) data_.clickCallback(data_.adPage, data_.adLink);
}

}  // namespace lumora
