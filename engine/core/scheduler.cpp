/*
 * Runs coroutines, delayed calls and tweens as entries of one list that Step walks in three
 * passes, and implements the awaiters that record what a coroutine waits for. Awaiting a routine
 * links parent and child frames into a chain; Step resumes the innermost frame, and Drive climbs
 * to the parent when it finishes. Killing an entry only marks it dead and moves its frames to the
 * graveyard. Flush frees both when the outermost Scope ends, so a callback can stop its own task
 * while it runs.
 */
#include "engine/core/scheduler.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "engine/core/log.h"
#include "engine/core/math.h"

namespace engine {
namespace {

thread_local Scheduler* tCurrent = nullptr;

// Lets ten steps of 0.1 s reach a one-second wait despite float rounding.
constexpr double kTimeSlack = 1e-9;

struct CurrentScope {
  Scheduler* previous;
  explicit CurrentScope(Scheduler* s) : previous(std::exchange(tCurrent, s)) {}
  ~CurrentScope() { tCurrent = previous; }
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;
};

std::string Describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

Routine::Handle Typed(std::coroutine_handle<> h) { return Routine::Handle::from_address(h.address()); }

Routine::Handle ChildOf(Routine::Handle h) {
  const auto& w = h.promise().wait;
  return w.kind == WaitState::Kind::Child && w.child ? Typed(w.child) : Routine::Handle{};
}

Routine::Handle Leaf(Routine::Handle h) {
  while (auto child = ChildOf(h)) h = child;
  return h;
}

// The flag keeps a routine that is still running suspended at its next await of another routine,
// since await_suspend checks it.
void MarkStopped(Routine::Handle root) {
  for (auto h = root; h; h = ChildOf(h)) h.promise().stopped = true;
}

// Innermost first: a child may hold references to its parent's locals.
void DestroyChain(Routine::Handle root) {
  std::vector<Routine::Handle> chain;
  for (auto h = root; h; h = ChildOf(h)) chain.push_back(h);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) it->destroy();
}

double NonNegative(double seconds) { return seconds > 0 ? seconds : 0; }  // NaN too

}  // namespace

// Starts the child at once, inside the parent's co_await. Returning true leaves the parent
// suspended; returning false lets it continue without waiting for a step. Emptying h_ hands the
// frame to the chain, so it is freed below, by Drive or by DestroyChain.
bool Routine::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
  Handle child = std::exchange(h_, {});
  awaiting_ = parent;
  auto& pp = parent.promise();
  child.promise().parent = parent;
  child.promise().stopped = pp.stopped;
  // Linked before it runs, so a Stop from inside the child destroys it with the chain.
  pp.wait = {WaitState::Kind::Child, 0, {}, child};
  if (pp.stopped) return true;
  child.resume();
  // If the chain was stopped while the child ran, the child's frame is already reachable from the
  // graveyard, and destroying it here would free it twice.
  if (!child.promise().done || pp.stopped) return true;
  pp.childError = std::exchange(child.promise().error, {});
  pp.wait = {};
  child.destroy();
  return false;
}

// Runs in the parent as it continues and rethrows there what escaped the child, so the parent can
// catch it around its co_await.
void Routine::await_resume() {
  if (!awaiting_) return;
  auto& pp = awaiting_.promise();
  awaiting_ = {};
  if (pp.childError) std::rethrow_exception(std::exchange(pp.childError, {}));
}

// Stores an absolute time: at Now() = 12 a wait of 1.5 gives wakeAt 13.5, which Ready compares
// with the step's time.
void SecondsAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept {
  const Scheduler* s = Scheduler::Current();
  h.promise().wait = {WaitState::Kind::Seconds, (s ? s->Now() : 0) + NonNegative(seconds), {}, {}};
}

struct Scheduler::Impl {
  struct Entry {
    TaskId id = 0;
    const void* owner = nullptr;
    TaskKind kind = TaskKind::Routine;
    bool dead = false;
    Routine::Handle root;      // Routine
    std::function<void()> fn;  // Invoke
    double due = 0;
    TweenSpec spec;  // Tween
    double start = 0;
  };

  // Held by every public entry point: frames and dead entries are only freed when the
  // outermost one returns, so nothing is freed under a running routine or a loop.
  struct Scope {
    Impl& impl;
    CurrentScope current;
    Scope(Scheduler* s, Impl& i) : impl(i), current(s) { ++impl.depth; }
    ~Scope() {
      if (--impl.depth == 0) impl.Flush();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  std::vector<std::unique_ptr<Entry>> entries;  // in id order; new ones are appended
  std::vector<Routine::Handle> graveyard;
  int depth = 0;
  bool flushing = false;
  TaskId nextId = 1;

  Entry& Add(TaskKind kind, const void* owner) {
    auto e = std::make_unique<Entry>();
    e->id = nextId++;
    e->kind = kind;
    e->owner = owner;
    entries.push_back(std::move(e));
    return *entries.back();
  }

  Entry* FindEntry(TaskId id) const {
    for (auto& e : entries)
      if (e->id == id) return e->dead ? nullptr : e.get();
    return nullptr;
  }

  // Only marks, so loops over entries stay valid while they kill. The early return and the emptied
  // root ensure that a chain enters the graveyard once.
  void Kill(Entry& e) {
    if (e.dead) return;
    e.dead = true;
    if (e.root) {
      MarkStopped(e.root);
      graveyard.push_back(std::exchange(e.root, {}));
    }
  }

  void Fail(Entry& e, std::exception_ptr error) {
    Logf("[ENGINE] routine failed: {}", Describe(error));
    Kill(e);
  }

  // Resumes the waiting innermost routine, then every parent whose child finished, in turn.
  void Drive(Entry& e, Routine::Handle h) {
    h.promise().wait = {};
    h.resume();
    // Once the entry is dead its frames belong to the graveyard, so the loop must not touch or
    // destroy them.
    while (!e.dead) {
      auto& p = h.promise();
      if (!p.done) return;
      if (!p.parent) {
        if (p.error) {
          Fail(e, p.error);
        } else {
          Kill(e);
        }
        return;
      }
      auto parent = Typed(p.parent);
      parent.promise().childError = std::exchange(p.error, {});
      // Unlinked before the child's frame is destroyed, so no walk of the chain can reach freed
      // memory.
      parent.promise().wait = {};
      h.destroy();
      h = parent;
      h.resume();
    }
  }

  // Tests the innermost wait only. A missing predicate counts as satisfied; one that throws ends
  // the whole entry, and the parents do not get to catch the exception.
  bool Ready(Entry& e, Routine::Handle leaf, double now) {
    auto& w = leaf.promise().wait;
    switch (w.kind) {
      case WaitState::Kind::None:
      case WaitState::Kind::NextFrame:
        return true;
      case WaitState::Kind::Seconds:
        return now + kTimeSlack >= w.wakeAt;
      case WaitState::Kind::Until:
        try {
          return !w.predicate || w.predicate();
        } catch (...) {
          Fail(e, std::current_exception());
          return false;
        }
      case WaitState::Kind::Child:
        break;
    }
    return false;
  }

  // Repeats until no frames and no dead entries remain, because destructors of locals and captures
  // can kill further tasks. The raised depth keeps their own Scopes from flushing again. The
  // stable partition preserves id order among the survivors.
  void Flush() {
    if (flushing) return;
    flushing = true;
    ++depth;
    for (;;) {
      if (!graveyard.empty()) {
        auto frames = std::move(graveyard);
        graveyard.clear();
        for (auto h : frames) DestroyChain(h);
        continue;
      }
      auto firstDead =
          std::stable_partition(entries.begin(), entries.end(), [](auto& e) { return !e->dead; });
      if (firstDead == entries.end()) break;
      std::vector<std::unique_ptr<Entry>> dead(std::make_move_iterator(firstDead),
                                               std::make_move_iterator(entries.end()));
      entries.erase(firstDead, entries.end());
      dead.clear();  // captured state may stop or start tasks while it is destroyed
    }
    --depth;
    flushing = false;
  }
};

Scheduler::Scheduler(const Clock& clock) : clock_(clock), impl_(std::make_unique<Impl>()) {}

Scheduler::~Scheduler() {
  CurrentScope current(this);
  for (auto& e : impl_->entries) impl_->Kill(*e);
  impl_->Flush();
}

Scheduler* Scheduler::Current() { return tCurrent; }

TaskId Scheduler::StartRoutine(Routine routine, const void* owner) {
  auto h = routine.Release();
  if (!h) {
    Log("[ENGINE] StartRoutine with an empty routine");
    return 0;
  }
  Impl::Scope scope(this, *impl_);
  // Added before driving, so StopAll can find the routine during its first run. A routine that
  // finishes at once still yields its id, for which IsRunning is then false.
  auto& e = impl_->Add(TaskKind::Routine, owner);
  e.root = h;
  const TaskId id = e.id;
  impl_->Drive(e, h);
  return id;
}

TaskId Scheduler::Invoke(std::function<void()> fn, double seconds, const void* owner) {
  if (!fn) {
    Log("[ENGINE] Invoke without a function");
    return 0;
  }
  Impl::Scope scope(this, *impl_);
  auto& e = impl_->Add(TaskKind::Invoke, owner);
  e.fn = std::move(fn);
  e.due = Now() + NonNegative(seconds);
  return e.id;
}

TaskId Scheduler::StartTween(TweenSpec spec, const void* owner) {
  Impl::Scope scope(this, *impl_);
  auto& e = impl_->Add(TaskKind::Tween, owner);
  if (!spec.ease) spec.ease = easing::Linear;
  spec.duration = NonNegative(spec.duration);
  spec.delay = NonNegative(spec.delay);
  e.spec = std::move(spec);
  e.start = Now();
  return e.id;
}

void Scheduler::Stop(TaskId id) {
  Impl::Scope scope(this, *impl_);
  if (auto* e = impl_->FindEntry(id)) impl_->Kill(*e);
}

void Scheduler::StopAll(const void* owner) {
  Impl::Scope scope(this, *impl_);
  for (auto& e : impl_->entries)
    if (e->owner == owner) impl_->Kill(*e);
}

void Scheduler::StopAllOf(const void* owner, TaskKind kind) {
  Impl::Scope scope(this, *impl_);
  for (auto& e : impl_->entries)
    if (e->owner == owner && e->kind == kind) impl_->Kill(*e);
}

bool Scheduler::IsRunning(TaskId id) const { return id != 0 && impl_->FindEntry(id) != nullptr; }

size_t Scheduler::CountFor(const void* owner) const {
  return static_cast<size_t>(std::count_if(impl_->entries.begin(), impl_->entries.end(),
                                           [owner](auto& e) { return !e->dead && e->owner == owner; }));
}

void Scheduler::Step() {
  if (impl_->depth > 0) {
    Log("[ENGINE] Scheduler::Step called from inside the scheduler; ignored");
    return;
  }
  Impl::Scope scope(this, *impl_);
  const double now = clock_.Now();
  auto& entries = impl_->entries;
  // Entries appended from here on (ids above the limit) wait for the next step.
  const size_t limit = entries.size();

  // Indexed because a routine may append entries and reallocate the vector; e stays valid since
  // each Entry has its own allocation and is not freed before the scope ends.
  for (size_t i = 0; i < limit; ++i) {
    auto& e = *entries[i];
    if (e.dead || e.kind != TaskKind::Routine) continue;
    auto leaf = Leaf(e.root);
    // Ready can run a predicate that stops its own task, hence the second look at dead.
    if (impl_->Ready(e, leaf, now) && !e.dead) impl_->Drive(e, leaf);
  }

  for (size_t i = 0; i < limit; ++i) {
    auto& e = *entries[i];
    if (e.dead || e.kind != TaskKind::Invoke || now + kTimeSlack < e.due) continue;
    // Taken out and killed before the call, so it runs once even if it throws, and its id no
    // longer counts as running inside fn.
    auto fn = std::move(e.fn);
    impl_->Kill(e);
    try {
      fn();
    } catch (...) {
      Logf("[ENGINE] delayed call failed: {}", Describe(std::current_exception()));
    }
  }

  for (size_t i = 0; i < limit; ++i) {
    auto& e = *entries[i];
    if (e.dead || e.kind != TaskKind::Tween) continue;
    // With start 2, delay 0.25 and duration 0.5, a step at 2.1 gives -0.15 and is skipped, 2.5
    // gives 0.25 and so t = 0.5, and 2.75 gives 0.5, which makes it the last.
    const double elapsed = now - e.start - e.spec.delay;
    if (elapsed + kTimeSlack < 0) continue;
    // A duration of zero is last at once, which also keeps the division below from being reached.
    const bool last = e.spec.duration <= 0 || elapsed + kTimeSlack >= e.spec.duration;
    try {
      if (e.spec.apply) {
        e.spec.apply(last ? 1.0f : e.spec.ease(Clamp01(static_cast<float>(elapsed / e.spec.duration))));
      }
      // If apply stopped the tween, onComplete does not run. Killing first means that onComplete
      // already sees the tween as finished.
      if (last && !e.dead) {
        auto done = std::move(e.spec.onComplete);
        impl_->Kill(e);
        if (done) done();
      }
    } catch (...) {
      Logf("[ENGINE] tween failed: {}", Describe(std::current_exception()));
      impl_->Kill(e);
    }
  }
}

}  // namespace engine
