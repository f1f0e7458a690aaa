#pragma once
#include <functional>
#include <memory>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/core/scheduler.h"

namespace engine {

class Node;
class Scene;

// Behaviour attached to a node, with Unity's lifecycle:
// - Awake once, the first time the node is active in a scene's hierarchy (at AddComponent when it already
// is);
// - OnEnable each time the component becomes enabled and its node active in the hierarchy, after Awake;
// - Start once, before the first Update after the first OnEnable;
// - Update once per frame while active and enabled;
// - OnDisable when either stops holding; routines, delayed calls and tweens of the component stop then;
// - OnDestroy at the end of the frame of Destroy(), only if Awake ran.
// A hook that throws is logged and the frame goes on.
class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Node& GetNode() const { return *node_; }
  Scene* GetScene() const;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;

  // Routines, delayed calls and tweens stop when the component is disabled or destroyed.
  // Starting one on an inactive component (or outside a scene) logs and does nothing (returns 0).
  TaskId StartRoutine(Routine routine);
  void StopRoutine(TaskId id);
  void StopAllRoutines();
  TaskId Invoke(std::function<void()> fn, double seconds);
  // Stops delayed calls and tweens of this component (not routines).
  void CancelInvokes();
  TaskId Tween(TweenSpec spec);
  // Fade, move and size tweens start from the value the node has at their first step.
  TaskId FadeTo(Node& node, float opacity, double duration, easing::Fn ease = easing::Linear);
  TaskId MoveTo(Node& node, Vec2 anchoredPosition, double duration, easing::Fn ease = easing::OutQuad);
  TaskId SizeTo(Node& node, Vec2 sizeDelta, double duration, easing::Fn ease = easing::OutQuad);

  // Expires when the component is destroyed (at Destroy() already); pair with engine::Guarded for callbacks.
  std::weak_ptr<void> Life() const {
    // Made on first use: most components are never guarded.
    if (!life_ && !destroyed_) life_ = std::make_shared<int>(0);
    return life_;
  }
  template <class F>
  auto Guard(F f) const {
    return Guarded(Life(), std::move(f));
  }

  void Destroy();            // removes this component at the end of the frame
  double Time() const;       // scene clock now
  double DeltaTime() const;  // seconds since the previous frame

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class Node;
  friend class Scene;
  void RunAwake();
  void RunEnable();
  void RunDisable();
  void RunDestroy();
  void RunStart();
  void RunUpdate();
  // Runs Awake/OnEnable/OnDisable as the component's and its node's state call for.
  void Sync();
  void MarkDestroyed();
  template <class F>
  void CallHook(const char* hook, F&& f);
  Scheduler* Sched() const;
  Scheduler* SchedFor(const char* what);

  Node* node_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool isEnabledNow_ = false;  // OnEnable ran and OnDisable did not yet
  bool destroyed_ = false;
  bool destroyHookRan_ = false;
  mutable std::shared_ptr<int> life_;
  size_t updateSlot_ = static_cast<size_t>(-1);             // index in the scene's update list, or none
  std::shared_ptr<char> alive_ = std::make_shared<char>();  // expires when freed; guards iterations
};

}  // namespace engine
