#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// Handle of one subscription; disconnecting twice or after the event died is harmless.
class Connection {
 public:
  Connection() = default;
  explicit Connection(std::weak_ptr<bool> alive) : alive_(std::move(alive)) {}
  void Disconnect() {
    if (auto a = alive_.lock()) *a = false;
    alive_.reset();
  }
  bool Connected() const {
    auto a = alive_.lock();
    return a && *a;
  }

 private:
  std::weak_ptr<bool> alive_;
};

// Disconnects when it goes out of scope.
class ScopedConnection {
 public:
  ScopedConnection() = default;
  ScopedConnection(Connection c) : c_(std::move(c)) {}  // NOLINT(google-explicit-constructor)
  ScopedConnection(ScopedConnection&&) = default;
  ScopedConnection& operator=(ScopedConnection&& o) noexcept {
    if (this != &o) {
      c_.Disconnect();
      c_ = std::move(o.c_);
    }
    return *this;
  }
  ~ScopedConnection() { c_.Disconnect(); }
  void Disconnect() { c_.Disconnect(); }

 private:
  Connection c_;
};

// Reports a handler that threw; the raise goes on with the next handler.
void ReportEventHandlerFailure(std::exception_ptr error) noexcept;

// Multicast event. Handlers connected or disconnected while it is raised take effect
// for the next raise; a handler disconnected during a raise is not called afterwards.
// A handler may destroy the object that owns the event while it is being raised.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  // A copy shares the connections made so far (disconnecting one disconnects both).
  Event(const Event& o) : state_(std::make_shared<State>(*o.state_)) {}
  Event& operator=(const Event& o) {
    if (this != &o) state_ = std::make_shared<State>(*o.state_);
    return *this;
  }
  Event(Event&& o) noexcept : state_(std::exchange(o.state_, std::make_shared<State>())) {}
  Event& operator=(Event&& o) noexcept {
    if (this != &o) state_ = std::exchange(o.state_, std::make_shared<State>());
    return *this;
  }

  // Hold the result (a ScopedConnection) whenever the handler may outlive what it captures.
  [[nodiscard]] Connection Connect(Handler h) {
    auto alive = std::make_shared<bool>(true);
    state_->slots.push_back({alive, std::make_shared<Handler>(std::move(h))});
    return Connection(alive);
  }
  // Connects for as long as the event lives: for handlers that capture only what outlives the
  // event, or that are guarded by their owner's liveness.
  void Listen(Handler h) { (void)Connect(std::move(h)); }
  // Raises the event for every connected handler, in connection order.
  void operator()(Args... args) const {
    auto state = state_;  // keeps the slots alive if a handler destroys this event
    auto snapshot = state->slots;
    for (auto& s : snapshot) {
      if (!*s.alive || !*s.handler) continue;
      try {
        (*s.handler)(args...);
      } catch (...) {
        ReportEventHandlerFailure(std::current_exception());
      }
    }
    std::erase_if(state->slots, [](const Slot& s) { return !*s.alive; });
  }
  void Clear() {
    for (auto& s : state_->slots) *s.alive = false;
    state_->slots.clear();
  }
  size_t Size() const {
    size_t n = 0;
    for (auto& s : state_->slots) n += *s.alive ? 1 : 0;
    return n;
  }
  bool Empty() const { return Size() == 0; }

 private:
  struct Slot {
    std::shared_ptr<bool> alive;
    std::shared_ptr<Handler> handler;
  };
  struct State {
    std::vector<Slot> slots;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Liveness guard: wraps a callback so that it does nothing once the owner is gone.
template <class F>
auto Guarded(std::weak_ptr<void> owner, F f) {
  return [owner = std::move(owner), f = std::move(f)](auto&&... args) mutable {
    if (owner.expired()) return;
    f(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace engine
