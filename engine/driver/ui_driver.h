#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/clock.h"
#include "engine/driver/script.h"

namespace engine {

class EventSystem;
class Node;
class Renderer;
class Scene;

struct UiDriverOptions {
  // Real seconds a wait (and the wait before a tap or type) allows when the step names none.
  double defaultTimeout = 10;
  // Where relative screenshot names go; empty: the current directory.
  std::string screenshotDir;
};

// What a step came to.
struct StepResult {
  enum class State { Running, Passed, Failed };
  State state = State::Running;
  std::string reason;  // Failed: why
  static StepResult Running() { return {}; }
  static StepResult Passed() { return {State::Passed, {}}; }
  static StepResult Failed(std::string why) { return {State::Failed, std::move(why)}; }
  bool done() const { return state != State::Running; }
  bool ok() const { return state == State::Passed; }
};

// Drives the UI the way a user would: finds nodes by path from the scene root, taps and types
// through the event system's hit test, presses back, waits and checks. A step never blocks: Begin
// starts it and Poll, called once per frame after the scene's frame, reports when it is over.
// Time-outs are read from `realClock` (not the scene's clock, which --time-scale speeds up).
// The scene may be cleared and rebuilt while a step runs: nodes are looked up afresh each poll.
class UiDriver {
 public:
  UiDriver(Scene& scene, EventSystem& events, Renderer* renderer, const Clock& realClock,
           UiDriverOptions options = {});

  void Begin(const ScriptStep& step);
  StepResult Poll();
  bool Busy() const { return busy_; }

  // Queries, also for tests and other tools.
  Node* Find(std::string_view path) const;
  bool IsVisible(const Node& node) const;
  // The text the node shows: its own text component, else the first one in its active subtree.
  // A password field gives bullets, never its text.
  std::optional<std::string> TextOf(const Node& node) const;
  // The active tree with names, widget kinds, texts and rects, one node a line.
  std::string DumpTree() const;
  // Relative paths go under the screenshot folder.
  std::string ScreenshotPath(const std::string& file) const;

  const UiDriverOptions& Options() const { return options_; }

 private:
  StepResult Attempt();
  bool TimedOut() const;
  double Timeout() const;

  Scene& scene_;
  EventSystem& events_;
  Renderer* renderer_;
  const Clock& realClock_;
  UiDriverOptions options_;

  ScriptStep step_;
  bool busy_ = false;
  double startedReal_ = 0;
  double sleepUntil_ = 0;
  bool dragStarted_ = false;
  std::string lastReason_;  // of the last failed attempt, for the time-out message
};

// Runs a parsed script on a driver, one step after the other, logging each step and the first
// failure as "script: step N (LINE) failed: REASON". Poll once per frame.
class ScriptRunner {
 public:
  ScriptRunner(UiDriver& driver, Script script);

  // False once the script has ended (passed or failed).
  bool Poll();
  bool Finished() const { return finished_; }
  bool Passed() const { return finished_ && failure_.empty(); }
  int ExitCode() const { return Passed() ? 0 : 1; }
  const std::string& Failure() const { return failure_; }
  // The app is stopping: the run passes when every step has held already, else fails with `why`.
  void Abort(const std::string& why);

 private:
  void Fail(const ScriptStep* step, size_t index, const std::string& why);

  UiDriver& driver_;
  Script script_;
  size_t next_ = 0;
  bool running_ = false;
  bool finished_ = false;
  std::string failure_;
};

// Logs each bad line of a script as "script: line N: MESSAGE"; returns the summary, "" when none.
std::string ReportScriptErrors(const Script& script);

// How a step is shown in logs: the typed text of `type` is left out (it may be a password).
std::string LoggedSource(const ScriptStep& step);

}  // namespace engine
