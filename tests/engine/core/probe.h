#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"

namespace engine::testing {

// Ordered record of what happened, compared as one space-separated string.
struct Journal {
  std::vector<std::string> events;
  void Add(std::string e) { events.push_back(std::move(e)); }
  std::string Take() {
    std::string out;
    for (auto& e : events) {
      if (!out.empty()) out += ' ';
      out += e;
    }
    events.clear();
    return out;
  }
};

// Runs a destructor action; put one in a coroutine frame to see when the frame is freed.
struct OnExit {
  std::function<void()> f;
  ~OnExit() {
    if (f) f();
  }
};

// Journals every hook as "<tag>.<Hook>" and then runs the matching action, if any. Each call runs
// a copy of the action (it may destroy the probe), so keep state outside the action.
class Probe : public Component {
 public:
  using Action = std::function<void(Probe&)>;
  Probe(Journal& journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {}
  Action onAwake, onEnable, onStart, onUpdate, onDisable, onDestroy;
  const std::string& Tag() const { return tag_; }

 protected:
  void Awake() override { Hit("Awake", onAwake); }
  void OnEnable() override { Hit("OnEnable", onEnable); }
  void Start() override { Hit("Start", onStart); }
  void Update() override { Hit("Update", onUpdate); }
  void OnDisable() override { Hit("OnDisable", onDisable); }
  void OnDestroy() override { Hit("OnDestroy", onDestroy); }

 private:
  void Hit(const char* hook, const Action& action) {
    journal_.Add(tag_ + "." + hook);
    // A copy: the action may destroy this probe, and with it the original.
    if (Action a = action) a(*this);
  }
  Journal& journal_;
  std::string tag_;
};

class SceneTest : public ::testing::Test {
 protected:
  Journal journal;  // outlives the scene, whose teardown still journals
  ManualClock clock;
  Scene scene{clock};

  Probe& AddProbe(Node& node, std::string tag) { return node.AddComponent<Probe>(journal, std::move(tag)); }
  // Each frame journals "|" first, so frames can be told apart.
  SceneTest() {
    scene.AddPreUpdateHook([this] { journal.Add("|"); });
  }
  void Frames(int n, double dt = 0.1) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(dt);
      scene.Frame();
    }
  }
};

}  // namespace engine::testing
