#pragma once
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "media/media_popup_data.h"
#include "ui/popup_base.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

namespace lumora {

class ImageRollerController;

// The countdown of the media popup: shows the whole seconds left, then "0", calls OnComplete and
// hides itself a second later.
class MediaPopupCloseTimer : public engine::Component {
 public:
  engine::Label* TimerText = nullptr;
  bool isShowing = false;
  std::function<void()> OnComplete;

  void SetTimer(float seconds);
  void Stop();

 private:
  engine::Routine Count(float seconds);
  engine::TaskId task_ = 0;
};

// The one full-screen viewer of pictures and videos (one per scene, hidden until shown).
class MediaPopup : public PopupBase {
 public:
  MediaPopup();
  ~MediaPopup() override;

  ImageRollerController* roller = nullptr;
  MediaPopupCloseTimer* closeTimer = nullptr;
  engine::Node* adButton = nullptr;
  engine::Event<> OnAdTimerStart, OnAdTimerComplete;
  // (PopupBase::OnHide is raised when it closes.)

  // Process-wide entry points: do nothing while no popup exists.
  static void Show(MediaPopupData data);
  static void ShowWithSeekBar(MediaPopupData data);
  static MediaPopup* Instance() { return instance_; }

  void ShowPopup(MediaPopupData data);
  // The close button; the back key and the hub's Hide() close the same way.
  void ClickClose();
  void Hide() override;
  void OpenAdLink();
  const MediaPopupData& Data() const { return data_; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  MediaPopupData data_;
  static inline MediaPopup* instance_ = nullptr;
};

}  // namespace lumora
