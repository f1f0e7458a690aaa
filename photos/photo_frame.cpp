#include "photos/photo_frame.h"

#include <algorithm>

#include "core/premium_controller.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "ui/theme.h"

namespace lumora {

void PhotoFrame::Awake() { live_.push_back(this); }

void PhotoFrame::OnDestroy() { std::erase(live_, this); }

PhotoFrame::~PhotoFrame() { std::erase(live_, this); }

// The status may have changed while the frame was hidden; until the first status reply the
// sign-in reply's flag stands.
void PhotoFrame::OnEnable() { Refresh(); }

void PhotoFrame::Start() { Refresh(); }

void PhotoFrame::Refresh() {
  if (frames.size() < 2) return;  // the scene has yet to give its looks
  const PremiumController* premium = PremiumController::Get();
  SetFrame(premium ? premium->IsPremium() : Server::IsPremium());
}

void PhotoFrame::SetFrame(bool isPremium) {
  auto* image = GetNode().GetComponent<engine::Image>();
  if (!image) return;
  if (frames.size() < 2) {
    engine::Log("[LOG][PHOTO FRAME] the frame has no pictures");
    return;
  }
  premium_ = isPremium;
  const FramePicture& look = frames[isPremium ? 0 : 1];
  image->SetBorder(look.color, look.thickness);
  GetNode().MarkLayoutDirty();
}

void PhotoFrame::SetFrames(bool isPremium) {
  const auto frames = live_;  // a frame's change never reaches the list, but stay safe
  for (PhotoFrame* f : frames) f->SetFrame(isPremium);
}

PhotoFrame& AttachPhotoFrame(engine::Node& avatar, const ui::Theme& theme) {
  if (engine::Node* old = avatar.Find("Frame"))
    if (auto* frame = old->GetComponent<PhotoFrame>()) return *frame;
  auto& node = avatar.CreateChild("Frame");
  node.Rect() = engine::RectTransform::Fill();
  auto& ring = node.AddComponent<engine::Image>(engine::Color{0, 0, 0, 0});
  // Pictures are drawn square whatever the avatar's rounding: the ring follows the picture.
  ring.SetCornerRadius(theme.cornerRadius / 2);
  ring.SetFillHidden(true);
  ring.SetRaycastTarget(false);
  auto& frame = node.AddComponent<PhotoFrame>();
  frame.frames = {{engine::Color{232, 176, 40, 255}, 8}, {theme.secondary, 2}};
  frame.Refresh();
  return frame;
}

}  // namespace lumora
