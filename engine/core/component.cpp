/*
 * Turns changes in a component's and its node's state into lifecycle hooks, and ties scheduled
 * work to the component that started it. Sync compares the wanted state with isEnabledNow_ and
 * runs the hooks that are due; Destroy marks and queues the component, and RunDestroy finishes
 * later. Hooks may change state again or even free the component, so flags are set before each
 * hook and a weak copy of alive_ is checked before members are used afterwards.
 */
#include "engine/core/component.h"

#include <optional>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"

namespace engine {
namespace {

std::string WhereOf(const Node& n) {
  std::string path = n.Path();
  return path.empty() ? n.Name() : path;
}

}  // namespace

Component::Component() = default;

// The tokens expire first, so a CallHook or Sync still on the stack sees that the object is gone.
// The scene and scheduler then drop their references to it; no hook runs here.
Component::~Component() {
  alive_.reset();
  life_.reset();
  if (Scene* scene = GetScene()) {
    scene->Forget(this);
    scene->GetScheduler().StopAll(this);
  }
}

Scene* Component::GetScene() const { return node_ ? node_->GetScene() : nullptr; }

bool Component::IsActiveAndEnabled() const {
  return !destroyed_ && enabled_ && node_ && node_->ActiveInHierarchy();
}

// Outside a scene only the flag changes, because Sync returns early there.
void Component::SetEnabled(bool enabled) {
  if (destroyed_ || enabled_ == enabled) return;
  enabled_ = enabled;
  Sync();
}

template <class F>
void Component::CallHook(const char* hook, F&& f) {
  // The hook may free this component. The local weak pointer survives that and tells the handlers
  // whether node_ can still be read.
  std::weak_ptr<char> self = alive_;
  try {
    f();
  } catch (const std::exception& e) {
    Logf("[ENGINE] {} failed on {}: {}", hook,
         self.expired() ? std::string("a destroyed node") : WhereOf(*node_), e.what());
  } catch (...) {
    Logf("[ENGINE] {} failed on {}: unknown error", hook,
         self.expired() ? std::string("a destroyed node") : WhereOf(*node_));
  }
}

// Repeated or nested calls are harmless, because a hook runs only when the state differs from
// isEnabledNow_. If Awake calls SetEnabled(false), the nested Sync finds nothing to disable, and
// the outer one then skips OnEnable.
void Component::Sync() {
  if (!node_ || !node_->GetScene()) return;
  std::weak_ptr<char> self = alive_;
  if (!awoken_ && !destroyed_ && node_->ActiveInHierarchy()) {
    RunAwake();
    if (self.expired() || !node_->GetScene()) return;
  }
  // Awake may have changed the state: decide again.
  const bool shouldBeEnabled = awoken_ && IsActiveAndEnabled();
  if (shouldBeEnabled && !isEnabledNow_) {
    RunEnable();
  } else if (!shouldBeEnabled && isEnabledNow_) {
    RunDisable();
  }
}

void Component::RunAwake() {
  // Set before the hook, so a Sync from inside Awake does not run it twice, and an Awake that
  // throws is not retried.
  awoken_ = true;
  CallHook("Awake", [this] { Awake(); });
}

void Component::RunEnable() {
  // Set first, so that disabling the component from within OnEnable is seen as a change and runs
  // OnDisable.
  isEnabledNow_ = true;
  if (Scene* scene = GetScene()) scene->Register(this);
  CallHook("OnEnable", [this] { OnEnable(); });
}

void Component::RunDisable() {
  isEnabledNow_ = false;
  if (Scene* scene = GetScene()) {
    scene->Unregister(this);
    // Work stops before the hook, so OnDisable can release what routines and tweens were using.
    scene->GetScheduler().StopAll(this);
  }
  CallHook("OnDisable", [this] { OnDisable(); });
}

void Component::RunDestroy() {
  if (destroyHookRan_) return;
  destroyHookRan_ = true;
  MarkDestroyed();
  std::weak_ptr<char> self = alive_;
  // After Destroy(), OnDisable has already run and this is skipped; otherwise it runs here, ahead
  // of OnDestroy.
  if (isEnabledNow_) {
    RunDisable();
    if (self.expired()) return;
  }
  if (Scene* scene = GetScene()) scene->GetScheduler().StopAll(this);
  if (awoken_) CallHook("OnDestroy", [this] { OnDestroy(); });
}

void Component::RunStart() {
  started_ = true;
  CallHook("Start", [this] { Start(); });
}

void Component::RunUpdate() {
  CallHook("Update", [this] { Update(); });
}

// With destroyed_ set, Life() no longer creates a token, so callbacks guarded from now on are
// expired from the start.
void Component::MarkDestroyed() {
  destroyed_ = true;
  life_.reset();
}

void Component::Destroy() {
  if (destroyed_ || !node_) return;
  Scene* scene = GetScene();
  if (!scene) {
    node_->RemoveComponent(this);  // no hooks outside a scene; `this` is gone
    return;
  }
  // Marking makes IsActiveAndEnabled() false, which is what leads Sync to run OnDisable. Sync
  // stays last because that hook may free this component.
  MarkDestroyed();
  scene->QueueDestroy(this);
  Sync();  // OnDisable now
}

double Component::Time() const {
  const Scene* scene = GetScene();
  return scene ? scene->Time() : 0.0;
}

double Component::DeltaTime() const {
  const Scene* scene = GetScene();
  return scene ? scene->DeltaTime() : 0.0;
}

Scheduler* Component::Sched() const {
  Scene* scene = GetScene();
  return scene ? &scene->GetScheduler() : nullptr;
}

// RunDisable, which stops a component's work, runs only for an enabled one; work started while
// inactive would miss that stop.
Scheduler* Component::SchedFor(const char* what) {
  Scheduler* s = Sched();
  if (!s || !IsActiveAndEnabled()) {
    Logf("[ENGINE] {} on an inactive component at {}; ignored", what,
         node_ ? WhereOf(*node_) : std::string("no node"));
    return nullptr;
  }
  return s;
}

TaskId Component::StartRoutine(Routine routine) {
  Scheduler* s = SchedFor("StartRoutine");
  return s ? s->StartRoutine(std::move(routine), this) : 0;
}

// Uses Sched(), so stopping also works while inactive and logs nothing. The kind is not checked:
// ids from Invoke and Tween are passed on too.
void Component::StopRoutine(TaskId id) {
  if (Scheduler* s = Sched()) s->Stop(id);
}

void Component::StopAllRoutines() {
  if (Scheduler* s = Sched()) s->StopAllOf(this, TaskKind::Routine);
}

TaskId Component::Invoke(std::function<void()> fn, double seconds) {
  Scheduler* s = SchedFor("Invoke");
  return s ? s->Invoke(std::move(fn), seconds, this) : 0;
}

void Component::CancelInvokes() {
  if (Scheduler* s = Sched()) {
    s->StopAllOf(this, TaskKind::Invoke);
    s->StopAllOf(this, TaskKind::Tween);
  }
}

TaskId Component::Tween(TweenSpec spec) {
  Scheduler* s = SchedFor("Tween");
  return s ? s->StartTween(std::move(spec), this) : 0;
}

namespace {

// Tween of one node property from the value it has at the first step; does nothing once the
// node is freed. The last step sets the target exactly.
template <class T, class Get, class Set>
TweenSpec PropertyTween(std::weak_ptr<char> alive, Node* node, T target, double duration, easing::Fn ease,
                        Get get, Set set) {
  TweenSpec spec;
  spec.duration = duration;
  spec.ease = ease;
  spec.apply = [alive = std::move(alive), node, target, get, set,
                from = std::optional<T>()](float e) mutable {
    // The token belongs to the target node, which may be another than the component's own and can
    // be freed while the tween runs.
    if (alive.expired()) return;
    // Read once and kept. Fading from 1 to 0, e = 0.6 must give 0.4; starting again from the 0.5
    // set at e = 0.5 would give 0.2.
    if (!from) from = get(*node);
    set(*node, e == 1.0f ? target : Lerp(*from, target, e));
  };
  return spec;
}

}  // namespace

// The target is clamped before the tween is built, so a fade to 1.5 runs towards 1 and ends there.
TaskId Component::FadeTo(Node& node, float opacity, double duration, easing::Fn ease) {
  return Tween(PropertyTween(
      node.alive_, &node, Clamp01(opacity), duration, ease, [](Node& n) { return n.Opacity(); },
      [](Node& n, float v) { n.SetOpacity(v); }));
}

TaskId Component::MoveTo(Node& node, Vec2 anchoredPosition, double duration, easing::Fn ease) {
  return Tween(PropertyTween(
      node.alive_, &node, anchoredPosition, duration, ease, [](Node& n) { return n.Rect().anchoredPosition; },
      [](Node& n, Vec2 v) {
        // Writing through Rect() does not tell the layout anything, so each step has to mark it
        // dirty.
        n.Rect().anchoredPosition = v;
        n.MarkLayoutDirty();
      }));
}

TaskId Component::SizeTo(Node& node, Vec2 sizeDelta, double duration, easing::Fn ease) {
  return Tween(PropertyTween(
      node.alive_, &node, sizeDelta, duration, ease, [](Node& n) { return n.Rect().sizeDelta; },
      [](Node& n, Vec2 v) {
        n.Rect().sizeDelta = v;
        n.MarkLayoutDirty();
      }));
}

}  // namespace engine
