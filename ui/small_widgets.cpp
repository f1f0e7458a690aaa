/*
 * Small scene components that each do one job: play a named sound, swap a label's text, switch off
 * graphics beyond the screen, nudge scrolling, delay an event, open a link or pick a picture. Most
 * work on a node or widget set from outside and fall back to one found on their own node. Sounds
 * are the shared part: SoundsController maps object names to SoundSource components, and
 * ButtonFeedbackUI reaches it through a static call.
 */
#include "ui/small_widgets.h"

#include "core/shell.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/render/sounds.h"
#include "engine/ui/graphic.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_context.h"
#include "ui/text_util.h"
#include "ui/ui_controller.h"

namespace lumora {

// ---------------------------------------------------------------- sounds

void SoundSource::Play() {
  ++plays_;
  if (sounds) sounds->Play(clip.empty() ? GetNode().Name() : clip);
}

void SoundsController::Awake() {
  instance_ = this;
  Collect();
}

void SoundsController::OnDestroy() {
  // A newer controller may already have taken the slot; clearing it regardless would silence that
  // one.
  if (instance_ == this) instance_ = nullptr;
}

void SoundsController::Collect() {
  // The map holds plain pointers to the sources, so it is rebuilt from nothing rather than added
  // to.
  Chache.clear();
  auto* scene = GetScene();
  if (!scene) return;
  std::vector<SoundSource*> sources;
  scene->Root().GetComponentsInChildren<SoundSource>(sources, true);
  for (auto* s : sources) Chache.emplace(s->GetNode().Name(), s);  // the first of a name wins
}

void SoundsController::PlaySound(std::string_view name) {
  if (instance_) instance_->Play(name);
}

void SoundsController::Play(std::string_view name) {
  // The map compares with std::less<>, so a string_view is looked up without building a string.
  auto it = Chache.find(name);
  if (it != Chache.end() && it->second) it->second->Play();
}

// ---------------------------------------------------------------- TextReplacer

void TextReplacer::Replace() {
  if (!label) {
    if (auto* l = GetNode().GetComponent<engine::Label>()) label = l;
  }
  if (!label) return;
  // The text is read again for each pair, so replacements chain: with (a, b) and (b, c), "A" ends
  // as "c".
  for (auto& [from, to] : pairs)
    if (EqualsIgnoreCase(label->GetText(), from)) label->SetText(to);
}

// ---------------------------------------------------------------- ButtonFeedbackUI

void ButtonFeedbackUI::OnEnable() {
  if (!button) button = GetNode().GetComponent<engine::Button>();
  // Connected on each enable and dropped on disable, so a disabled component stays silent.
  // needSoundFeedback is read at the click and may change at any time.
  if (button)
    click_ = button->onClick.Connect(Guard([this] {
      if (needSoundFeedback) SoundsController::PlaySound("tap");
    }));
}

void ButtonFeedbackUI::OnDisable() { click_.Disconnect(); }

// ---------------------------------------------------------------- ScreenOutDisabler

void ScreenOutDisabler::Awake() {
  // Targets set beforehand are kept as they are; the search only fills an empty list.
  if (targets.empty()) {
    std::vector<engine::Label*> labels;
    std::vector<engine::Image*> images;
    GetNode().GetComponentsInChildren<engine::Label>(labels, true);
    GetNode().GetComponentsInChildren<engine::Image>(images, true);
    targets.insert(targets.end(), labels.begin(), labels.end());
    targets.insert(targets.end(), images.begin(), images.end());
  }
  if (halfHeight <= 0) halfHeight = engine::UiCanvasSize().y / 2;
}

void ScreenOutDisabler::Update() {
  // Vertical place relative to the screen's centre.
  float y = engine::Centre(engine::WorldRect(GetNode())).y - engine::UiCanvasSize().y / 2;
  float limit = halfHeight + margin;
  // Judged by the node's centre, not its edges: on a canvas 1280 high with the default margin the
  // limit is 640 + 200 = 840 either way.
  bool show = y > -limit && y < limit;
  // Targets are touched only when the state flips, not every frame.
  if (show == shown_) return;
  shown_ = show;
  for (auto* g : targets)
    if (g) g->SetEnabled(show);
}

// ---------------------------------------------------------------- scroll helpers

void ScrollReset::Reset() {
  auto* c = content;
  if (!c)
    if (auto* s = GetNode().GetComponent<engine::ScrollRect>()) c = s->Content();
  if (!c) return;
  c->Rect().anchoredPosition.y = 0;
  c->MarkLayoutDirty();
}

void ScrollSpeedModifire::SpeedUp() {
  auto* s = scroll ? scroll : GetNode().GetComponent<engine::ScrollRect>();
  if (!s) return;
  engine::Vec2 v = s->Velocity();
  float along = axis == 1 ? v.x : v.y;
  // The size of the speed decides, so both directions count, but the whole vector is scaled. With
  // the defaults -1500 becomes -3000, while exactly 1000 stays.
  if (std::fabs(along) > minVelocityForSpeedup) s->SetVelocity(v * increaseValue);
}

void SnapToUI::Update() {
  if (!target) return;
  engine::Vec2 delta =
      engine::Centre(engine::WorldRect(*target)) - engine::Centre(engine::WorldRect(GetNode()));
  // Already in place: returning here avoids a new layout every frame.
  if (delta.x == 0 && delta.y == 0) return;
  GetNode().Rect().anchoredPosition = GetNode().Rect().anchoredPosition + delta;
  GetNode().MarkLayoutDirty();
}

// ---------------------------------------------------------------- delayed events

void DelayedSceneEvent::Start() {
  if (doOnStart) StartDelay();
}

void DelayedSceneEvent::StartDelay() {
  // A call on an inactive component is dropped, not postponed until it is enabled.
  if (!IsActiveAndEnabled()) return;
  Invoke([this] { OnEvent(); }, delay);
}

void TempDelayedStart::Start() {
  Invoke(
      [this] {
        if (loadSecondScene) loadSecondScene();
      },
      delay);
}

// ---------------------------------------------------------------- links and pictures

void OpenLinkButton::Open(size_t index) {
  // OpenAgreement asks for index 1, so the list needs two entries, the privacy address first.
  if (index >= urlList.size()) {
    engine::Logf("[LOG][LINK] no address {} on {}", index, GetNode().Name());
    return;
  }
  if (auto* shell = Shell::Instance())
    shell->OpenUrl(urlList[index]);
  else
    engine::Log("[LOG][LINK] no shell to open a link");
}

void RandomSprite::Awake() {
  // With an empty list size() - 1 below would wrap round to a huge number; chosen_ stays -1.
  if (sprites.empty()) return;
  // A seed other than 0 repeats the same pick for a list of the same length.
  std::mt19937 rng(seed ? seed : std::random_device{}());
  std::uniform_int_distribution<size_t> pick(0, sprites.size() - 1);
  chosen_ = static_cast<int>(pick(rng));
  if (auto* image = GetNode().GetComponent<engine::Image>())
    image->SetTexture(sprites[static_cast<size_t>(chosen_)].texture,
                      sprites[static_cast<size_t>(chosen_)].size);
}

void Welcome2::CheckPlayAndClose() {
  // An unset callback counts as no play waiting. ShowMainPage also clears the waiting play, so it
  // is called only when there is none.
  std::string playId = waitingForOpenPlayID ? waitingForOpenPlayID() : std::string();
  if (!playId.empty()) {
    OnOpenPlay(playId);
    return;
  }
  if (auto* hub = UIController::instance) hub->ShowMainPage(false);
}

}  // namespace lumora
