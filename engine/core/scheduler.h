#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/easing.h"
#include "engine/core/routine.h"

namespace engine {

using TaskId = uint64_t;  // 0 is never a valid id

enum class TaskKind { Routine, Invoke, Tween };

struct TweenSpec {
  double duration = 0.3;
  double delay = 0;
  easing::Fn ease = easing::Linear;
  std::function<void(float eased)> apply;  // called with the eased progress, last with 1
  std::function<void()> onComplete;        // after the last apply, unless the tween was stopped
};

// Steps routines, delayed calls and tweens. Everything is tagged with an owner (normally a
// Component) so it can be stopped together when the owner is disabled or destroyed.
class Scheduler {
 public:
  explicit Scheduler(const Clock& clock);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs the routine at once up to its first suspension, as Unity does. An exception escaping
  // it is logged and ends that routine only.
  TaskId StartRoutine(Routine routine, const void* owner);
  // Runs fn once, on the first step at or after now + seconds.
  TaskId Invoke(std::function<void()> fn, double seconds, const void* owner);
  // From the first step on, apply(ease(t)) with t = elapsed / duration; the last call is apply(1).
  TaskId StartTween(TweenSpec spec, const void* owner);

  // Stopping a routine while it runs (itself included) lets it run to its next suspension;
  // coroutine frames are destroyed once the current step or start is over.
  void Stop(TaskId id);
  void StopAll(const void* owner);
  void StopAllOf(const void* owner, TaskKind kind);
  bool IsRunning(TaskId id) const;
  size_t CountFor(const void* owner) const;

  // One step per frame: due routines, then delayed calls, then tweens.
  // Work started during a step first runs on the next step (routines: at once, see above).
  void Step();

  double Now() const { return clock_.Now(); }
  const Clock& GetClock() const { return clock_; }

  // The scheduler currently stepping or starting a routine (for awaiters).
  static Scheduler* Current();

 private:
  struct Impl;
  const Clock& clock_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
