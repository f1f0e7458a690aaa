#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class Scheduler;

// What a suspended routine waits for. The scheduler checks it once per frame.
struct WaitState {
  enum class Kind { None, NextFrame, Until, Seconds, Child };
  Kind kind = Kind::None;
  double wakeAt = 0;                // Seconds: clock time to resume at
  std::function<bool()> predicate;  // Until
  std::coroutine_handle<> child;    // Child: the awaited routine's frame
};

// A C++20 coroutine stepped by the scene's scheduler, owned by a component.
//   Routine Blink(Node& n) { while (true) { n.SetActive(!n.ActiveSelf()); co_await Seconds(0.5); } }
// Nested routines: `co_await OtherRoutine();` runs it to completion first.
class Routine {
 public:
  struct promise_type {
    WaitState wait;
    std::coroutine_handle<> parent;  // routine that awaits this one
    bool done = false;
    bool stopped = false;  // set on the whole chain by Scheduler::Stop
    std::exception_ptr error;
    std::exception_ptr childError;  // rethrown into this routine when its child failed

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept {
      done = true;
      return {};
    }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})), awaiting_(std::exchange(o.awaiting_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
      awaiting_ = std::exchange(o.awaiting_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

  Handle Release() { return std::exchange(h_, {}); }
  bool Valid() const { return static_cast<bool>(h_); }

  // Awaiting a routine inside another runs the child at once up to its first suspension; the
  // parent goes on when the child has finished. The parent's frame owns the child's from then on.
  // An exception escaping the child is rethrown in the parent at the co_await.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  bool await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
  void await_resume();

 private:
  Handle h_;
  Handle awaiting_;  // the parent, while this object is being awaited
};

// Awaitables for routines.
struct NextFrameAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept {
    h.promise().wait = {WaitState::Kind::NextFrame, 0, {}, {}};
  }
  void await_resume() const noexcept {}
};
struct SecondsAwaiter {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept;
  void await_resume() const noexcept {}
};
struct UntilAwaiter {
  std::function<bool()> predicate;
  bool await_ready() const { return !predicate || predicate(); }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    h.promise().wait = {WaitState::Kind::Until, 0, std::move(predicate), {}};
  }
  void await_resume() const noexcept {}
};

inline NextFrameAwaiter NextFrame() { return {}; }
// Waits for the given seconds of scene time (at least one frame).
inline SecondsAwaiter Seconds(double s) { return {s}; }
// GCC 12 may destroy a lambda temporary in a co_await expression twice: capture raw pointers or
// references to frame locals in the predicate, never owning copies (shared_ptr and the like).
inline UntilAwaiter Until(std::function<bool()> pred) { return {std::move(pred)}; }

}  // namespace engine
