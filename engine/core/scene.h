#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/node.h"
#include "engine/core/scheduler.h"

namespace engine {

class Component;

// One scene: a root node, the frame loop and its scheduler.
// Frame order: pre-update hooks in registration order (input, then network completions, then
// socket/video queues) -> Update of every active component (over a copy of the list) ->
// scheduler (routines, delayed calls, tweens) -> late hooks (layout, render) -> deferred destroys.
class Scene {
 public:
  explicit Scene(const Clock& clock);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Node& Root() { return *root_; }
  Node* Find(std::string_view path) { return root_->Find(path); }
  Scheduler& GetScheduler() { return scheduler_; }
  const Clock& GetClock() const { return clock_; }

  void Frame();
  uint64_t FrameCount() const { return frameCount_; }
  double Time() const { return clock_.Now(); }
  double DeltaTime() const { return deltaTime_; }

  using Hook = std::function<void()>;
  void AddPreUpdateHook(Hook hook);
  void AddLateHook(Hook hook);

  // Destroys every node and component now (OnDisable, OnDestroy) and leaves an empty root.
  // The caller must not touch a destroyed component afterwards (call it from a routine or hook
  // only as the last thing that component does).
  void Clear();

 private:
  friend class Node;
  friend class Component;
  void Register(Component* c);
  void Unregister(Component* c);
  void QueueDestroy(Node* n);
  void QueueDestroy(Component* c);
  void Forget(Node* n);       // a node being freed leaves the queues
  void Forget(Component* c);  // a component being freed leaves the queues and the update list
  void RunDeferredDestroys();
  static void RunHook(const char* what, const Hook& hook);

  const Clock& clock_;
  Scheduler scheduler_;
  std::unique_ptr<Node> root_;
  // In registration order; a removed component leaves a null slot until the list is compacted,
  // so adding and removing are constant time with thousands of components.
  void CompactUpdatables();
  std::vector<Component*> updatables_;
  size_t updatableHoles_ = 0;
  std::vector<Node*> destroyNodes_;
  std::vector<Component*> destroyComponents_;
  std::vector<Hook> preHooks_, lateHooks_;
  bool inFrame_ = false;
  uint64_t frameCount_ = 0;
  double lastFrameTime_ = -1;
  double deltaTime_ = 0;
};

}  // namespace engine
