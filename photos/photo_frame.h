#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/graphic.h"

namespace engine {
class Node;
}

namespace lumora {
namespace ui {
struct Theme;
}

// The ring around the viewer's avatar that marks a premium user. Every live frame follows the
// premium status as the status request reads it.
class PhotoFrame : public engine::Component {
 public:
  // One look of the ring.
  struct FramePicture {
    engine::Color color;
    float thickness = 0;
  };
  ~PhotoFrame() override;

  // Entry 0 for a premium user, entry 1 for the others (set by the scene).
  std::vector<FramePicture> frames;

  void SetFrame(bool isPremium);
  // Shows the status known now (the look may have been set after the frame was enabled).
  void Refresh();
  bool ShowsPremium() const { return premium_; }

  // The status handler's hook: every frame of the scene shows the new status.
  static void SetFrames(bool isPremium);

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool premium_ = false;
  static inline std::vector<PhotoFrame*> live_;
};

// A ring over a round avatar node (it fills the node and lets taps through to it).
PhotoFrame& AttachPhotoFrame(engine::Node& avatar, const ui::Theme& theme);

}  // namespace lumora
