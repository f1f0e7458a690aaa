/*
 * Exercises coroutine routines on a scheduler driven by a manual clock. A routine runs inside
 * StartRoutine up to its first suspension, and each later Step resumes the ones that are due.
 * Small coroutines write their progress to a journal, and OnExit objects inside them record when
 * their locals are destroyed, which makes the moment and order of cleanup visible. The first
 * fixture uses a bare scheduler; the component tests at the end go through a scene, where
 * disabling or destroying a component also stops its routines.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/scheduler.h"
#include "probe.h"

namespace engine::testing {
namespace {

// The scheduler is declared after the journal and the clock, so it is destroyed before them.
// Frames still suspended at that point write to the journal while they are freed.
class RoutineTest : public ::testing::Test {
 protected:
  Journal j;
  ManualClock clock;
  Scheduler sched{clock};
  // Only the address matters, as the key under which the routines are counted and stopped.
  int owner = 0;

  TaskId Start(Routine r) { return sched.StartRoutine(std::move(r), &owner); }
  // Time moves first, so a wait that falls due exactly now is resumed by this step. With the
  // default of 0 the step runs without time passing.
  void Step(double dt = 0) {
    clock.Advance(dt);
    sched.Step();
  }
};

// With two frames it writes "t0" while starting, "t1" on the first step and "t.end" on the second.
// With zero frames it never suspends.
Routine Ticks(Journal& j, const char* tag, int frames) {
  for (int i = 0; i < frames; ++i) {
    j.Add(std::string(tag) + std::to_string(i));
    co_await NextFrame();
  }
  j.Add(std::string(tag) + ".end");
}

Routine Wait(Journal& j, double seconds) {
  co_await Seconds(seconds);
  j.Add("resumed");
}

TEST_F(RoutineTest, StartsAtOnceAndResumesOncePerStep) {
  const TaskId id = Start(Ticks(j, "t", 2));
  EXPECT_EQ(j.Take(), "t0");
  EXPECT_TRUE(sched.IsRunning(id));
  EXPECT_EQ(sched.CountFor(&owner), 1u);
  Step();
  EXPECT_EQ(j.Take(), "t1");
  Step();
  EXPECT_EQ(j.Take(), "t.end");
  EXPECT_FALSE(sched.IsRunning(id));
  EXPECT_EQ(sched.CountFor(&owner), 0u);
}

TEST_F(RoutineTest, RoutineThatNeverSuspendsFinishesInsideStart) {
  // The id comes back for a routine that has already finished.
  const TaskId id = Start(Ticks(j, "t", 0));
  EXPECT_EQ(j.Take(), "t.end");
  EXPECT_FALSE(sched.IsRunning(id));
}

struct SecondsCase {
  const char* name;
  double wait;
  std::vector<double> steps;  // clock advance before each step
  int resumesAtStep;          // 1-based
};

class SecondsBoundary : public RoutineTest, public ::testing::WithParamInterface<SecondsCase> {};

TEST_P(SecondsBoundary, ResumesOnTheFirstStepAtOrAfterTheDeadline) {
  const auto& c = GetParam();
  Start(Wait(j, c.wait));
  // Stays 0 if no step resumes the routine, which is how NoTimePassingNeverResumes states its
  // expectation.
  int resumedAt = 0;
  for (size_t i = 0; i < c.steps.size() && !resumedAt; ++i) {
    Step(c.steps[i]);
    if (!j.events.empty()) resumedAt = static_cast<int>(i) + 1;
  }
  EXPECT_EQ(resumedAt, c.resumesAtStep);
}

// In TenTenths ten additions of 0.1 in double fall just short of 1.0, yet the tenth step must
// resume the wait, so a rounding error may not cost a frame. JustShortThenPast sets the other
// bound: 0.999 is too early, 1.001 is due.
INSTANTIATE_TEST_SUITE_P(Cases, SecondsBoundary,
                         ::testing::Values(SecondsCase{"ExactlyAtTheDeadline", 1.0, {0.5, 0.5, 0.5}, 2},
                                           SecondsCase{"JustShortThenPast", 1.0, {0.999, 0.002}, 2},
                                           SecondsCase{"TenTenths", 1.0, std::vector<double>(11, 0.1), 10},
                                           SecondsCase{"ZeroWaitsForTheNextStep", 0.0, {0, 0}, 1},
                                           SecondsCase{"NegativeActsAsZero", -3.0, {0}, 1},
                                           SecondsCase{"OneLongFrameCoversItAll", 2.0, {5.0}, 1},
                                           SecondsCase{"NoTimePassingNeverResumes", 1.0, {0, 0, 0}, 0}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

Routine WaitAfterAFrame(Journal& j, double seconds) {
  co_await NextFrame();
  j.Add("waiting");
  co_await Seconds(seconds);
  j.Add("resumed");
}

TEST_F(RoutineTest, ZeroSecondsInsideAStepStillWaitsForTheNextStep) {
  // The zero wait begins inside a step. Resuming it in that same step would let a loop of zero
  // waits spin forever.
  Start(WaitAfterAFrame(j, 0));
  Step();
  EXPECT_EQ(j.Take(), "waiting");
  Step();
  EXPECT_EQ(j.Take(), "resumed");
}

Routine WaitUntil(Journal& j, std::function<bool()> pred) {
  co_await Until(std::move(pred));
  j.Add("resumed");
}

TEST_F(RoutineTest, UntilIsCheckedOncePerStep) {
  int checks = 0;
  bool ready = false;
  Start(WaitUntil(j, [&] {
    ++checks;
    return ready;
  }));
  EXPECT_EQ(checks, 1);  // checked before suspending
  Step();
  Step();
  // One check at the start and one for each of the two steps; the step that finds the predicate
  // true makes the fourth.
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(j.Take(), "");
  ready = true;
  Step();
  EXPECT_EQ(j.Take(), "resumed");
  EXPECT_EQ(checks, 4);
}

TEST_F(RoutineTest, UntilAlreadyTrueDoesNotSuspend) {
  Start(WaitUntil(j, [] { return true; }));
  EXPECT_EQ(j.Take(), "resumed");
}

TEST_F(RoutineTest, ThrowingPredicateEndsTheRoutineAndIsLogged) {
  LogCapture log;
  bool armed = false;
  // The predicate is already called once before the routine suspends. It has to return quietly
  // then, so that the throw happens inside a step.
  const TaskId id = Start(WaitUntil(j, [&]() -> bool {
    if (armed) throw std::runtime_error("bad predicate");
    return false;
  }));
  armed = true;
  Step();
  EXPECT_FALSE(sched.IsRunning(id));
  EXPECT_TRUE(log.Contains("[ENGINE] routine failed: bad predicate"));
  EXPECT_EQ(j.Take(), "");
}

Routine Child(Journal& j, int frames) {
  // A local of the coroutine: its destructor runs when the body ends or when the suspended frame
  // is destroyed, so "child.freed" marks both.
  OnExit freed{[&j] { j.Add("child.freed"); }};
  j.Add("child.start");
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  j.Add("child.end");
}

// Covers awaiting another routine: the child runs at once inside the co_await, and the parent goes
// on only after the child has ended.
Routine Parent(Journal& j, int childFrames) {
  OnExit freed{[&j] { j.Add("parent.freed"); }};
  j.Add("parent.start");
  co_await Child(j, childFrames);
  j.Add("parent.after");
  co_await NextFrame();
  j.Add("parent.end");
}

TEST_F(RoutineTest, NestedChildRunsAtOnceAndParentResumesInTheSameStepItEnds) {
  Start(Parent(j, 2));
  EXPECT_EQ(j.Take(), "parent.start child.start");
  Step();
  EXPECT_EQ(j.Take(), "");
  Step();
  // The second step ends the child, frees its locals and carries the parent on to its own
  // NextFrame. No step is lost between the two.
  EXPECT_EQ(j.Take(), "child.end child.freed parent.after");
  Step();
  EXPECT_EQ(j.Take(), "parent.end parent.freed");
}

TEST_F(RoutineTest, ChildThatNeverSuspendsLetsTheParentGoOnAtOnce) {
  Start(Parent(j, 0));
  EXPECT_EQ(j.Take(), "parent.start child.start child.end child.freed parent.after");
}

Routine Innermost(Journal& j) {
  co_await Seconds(1);
  j.Add("inner");
}
Routine Middle(Journal& j) {
  co_await Innermost(j);
  j.Add("middle");
}
Routine Outer(Journal& j) {
  co_await Middle(j);
  j.Add("outer");
}

TEST_F(RoutineTest, DeepNestingUnwindsInOneStep) {
  const TaskId id = Start(Outer(j));
  Step(0.5);
  EXPECT_EQ(j.Take(), "");
  Step(0.5);
  // The half-second steps add up to the 1 second of the innermost wait. All three levels then
  // finish in that one step.
  EXPECT_EQ(j.Take(), "inner middle outer");
  EXPECT_FALSE(sched.IsRunning(id));
}

// With 0 frames it throws before suspending, with 1 after being resumed, so both ways of handing
// an exception to the parent are covered.
Routine Thrower(int frames) {
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  throw std::runtime_error("child broke");
}

Routine Catcher(Journal& j, int frames) {
  try {
    co_await Thrower(frames);
    j.Add("not reached");
  } catch (const std::exception& e) {
    j.Add(std::string("caught:") + e.what());
  }
  // Stands after the handler because C++ doesn't allow co_await inside a catch block. It also
  // shows that the parent can suspend again after catching.
  co_await NextFrame();
  j.Add("catcher.end");
}

TEST_F(RoutineTest, ChildExceptionIsRethrownInTheParent) {
  for (int frames : {0, 1}) {
    SCOPED_TRACE(frames);
    Start(Catcher(j, frames));
    // One step more than the child waits: with 0 the exception is caught during Start and the step
    // ends the catcher; with 1 the first step catches and the second ends.
    for (int i = 0; i <= frames; ++i) Step();
    EXPECT_EQ(j.Take(), "caught:child broke catcher.end");
  }
}

Routine Uncaught(Journal& j) {
  OnExit freed{[&j] { j.Add("freed"); }};
  co_await Thrower(1);
  j.Add("not reached");
}

TEST_F(RoutineTest, UncaughtExceptionEndsOnlyThatRoutineAndIsLoggedOnce) {
  LogCapture log;
  const TaskId failing = Start(Uncaught(j));
  const TaskId other = Start(Ticks(j, "o", 3));
  j.Take();
  Step();
  // The stack unwinds through Uncaught, freeing its local, and the other routine still runs in the
  // same step.
  EXPECT_EQ(j.Take(), "freed o1");
  EXPECT_FALSE(sched.IsRunning(failing));
  EXPECT_TRUE(sched.IsRunning(other));
  EXPECT_EQ(log.Count("[ENGINE] routine failed: child broke"), 1u);
}

// Takes its own id by reference: the body first runs inside Start, before the id has been returned
// and stored. It is read only after the first suspension, and the variable must outlive the
// routine.
Routine SelfStopper(Journal& j, Scheduler& s, const TaskId& self) {
  OnExit freed{[&j] { j.Add("a.freed"); }};
  co_await NextFrame();
  s.Stop(self);
  j.Add("a.after-stop");  // runs on to the next suspension
  co_await NextFrame();
  j.Add("never");
}

TEST_F(RoutineTest, StoppingItselfFreesTheFrameOnlyAfterTheStep) {
  TaskId self = 0;
  self = Start(SelfStopper(j, sched, self));
  Start(Ticks(j, "b", 1));
  j.Take();
  Step();
  // The frame is still executing when it is stopped, so it can't be freed on the spot. It goes
  // after the whole step, behind "b.end".
  EXPECT_EQ(j.Take(), "a.after-stop b.end a.freed");
  EXPECT_FALSE(sched.IsRunning(self));
  Step();
  EXPECT_EQ(j.Take(), "");
}

Routine StopsAnother(Journal& j, Scheduler& s, const TaskId& victim) {
  co_await NextFrame();
  s.Stop(victim);
  j.Add("stopped");
}

TEST_F(RoutineTest, RoutineStoppedEarlierInTheStepDoesNotRun) {
  TaskId victim = 0;
  // Started first, so it also runs first in the step and stops the victim before its turn. The id
  // is filled in by the next line.
  Start(StopsAnother(j, sched, victim));
  victim = Start(Ticks(j, "v", 2));
  j.Take();
  Step();
  EXPECT_EQ(j.Take(), "stopped");
  EXPECT_FALSE(sched.IsRunning(victim));
}

Routine ChildStopsTheChain(Journal& j, Scheduler& s, const TaskId& root) {
  OnExit freed{[&j] { j.Add("child.freed"); }};
  co_await NextFrame();
  s.Stop(root);
  co_await NextFrame();
  j.Add("never");
}
Routine ParentOf(Journal& j, Scheduler& s, const TaskId& root) {
  OnExit freed{[&j] { j.Add("parent.freed"); }};
  co_await ChildStopsTheChain(j, s, root);
  j.Add("never");
}

// The stop comes from the child but names the root, and it takes down the whole chain. The child
// is freed before the parent that awaits it.
TEST_F(RoutineTest, NestedChainStoppedFromInsideIsFreedInnermostFirst) {
  TaskId root = 0;
  root = Start(ParentOf(j, sched, root));
  Step();
  EXPECT_EQ(j.Take(), "child.freed parent.freed");
  EXPECT_FALSE(sched.IsRunning(root));
}

TEST_F(RoutineTest, StoppingBetweenStepsFreesAtOnce) {
  const TaskId id = Start(Parent(j, 5));
  j.Take();
  sched.Stop(id);
  // Between steps no routine is executing, so Stop can free the chain before it returns.
  EXPECT_EQ(j.Take(), "child.freed parent.freed");
  sched.Stop(id);  // twice is harmless
  Step();
  EXPECT_EQ(j.Take(), "");
}

Routine Spawner(Journal& j, Scheduler& s, int* owner) {
  co_await NextFrame();
  s.StartRoutine(Ticks(j, "spawned", 1), owner);
  j.Add("spawner.end");
}

TEST_F(RoutineTest, RoutineStartedDuringAStepRunsAtOnceThenFromTheNextStep) {
  Start(Spawner(j, sched, &owner));
  Step();
  // The new routine runs to its first suspension within StartRoutine, before the spawner
  // continues. It isn't resumed again in this step, or "spawned.end" would be here too.
  EXPECT_EQ(j.Take(), "spawned0 spawner.end");
  Step();
  EXPECT_EQ(j.Take(), "spawned.end");
}

Routine RecordCurrent(Scheduler** seen) {
  *seen = Scheduler::Current();
  co_await NextFrame();
  *seen = Scheduler::Current();
}

TEST_F(RoutineTest, CurrentIsTheSchedulerOnlyWhileItRunsRoutines) {
  Scheduler* seen = nullptr;
  Start(RecordCurrent(&seen));
  EXPECT_EQ(seen, &sched);
  // Cleared so that the next check proves the second reading, made after the resume, and not the
  // one from the start.
  seen = nullptr;
  Step();
  EXPECT_EQ(seen, &sched);
  // Outside Start and Step no scheduler is current.
  EXPECT_EQ(Scheduler::Current(), nullptr);
}

TEST_F(RoutineTest, StopAllStopsOnlyThatOwner) {
  int other = 0;
  Start(Ticks(j, "mine", 3));
  sched.StartRoutine(Ticks(j, "theirs", 3), &other);
  j.Take();
  sched.StopAll(&owner);
  Step();
  EXPECT_EQ(j.Take(), "theirs1");
}

TEST(RoutineLifetime, SuspendedChainsAreFreedWithTheScheduler) {
  Journal j;
  {
    ManualClock clock;
    Scheduler sched(clock);
    sched.StartRoutine(Parent(j, 3), nullptr);
    j.Take();
  }
  EXPECT_EQ(j.Take(), "child.freed parent.freed");
}

// Routines owned by components.
class ComponentRoutineTest : public SceneTest {};

// Never ends by itself, so "freed" in the journal can only mean that it was stopped.
Routine Forever(Journal& j) {
  OnExit freed{[&j] { j.Add("freed"); }};
  for (;;) {
    co_await NextFrame();
    j.Add("tick");
  }
}

TEST_F(ComponentRoutineTest, StopsWhenTheComponentIsDisabledOrItsNodeDeactivated) {
  Node& n = scene.Root().CreateChild("N");
  Probe& p = AddProbe(n, "P");
  p.StartRoutine(Forever(journal));
  Frames(1);
  journal.Take();
  // Tasks stop before OnDisable runs, so their cleanup still sees the component as it was.
  n.SetActive(false);
  EXPECT_EQ(journal.Take(), "freed P.OnDisable");
  n.SetActive(true);
  // Reactivating the component doesn't bring the stopped routine back; a new one has to be
  // started.
  p.StartRoutine(Forever(journal));
  p.SetEnabled(false);
  EXPECT_EQ(journal.Take(), "P.OnEnable freed P.OnDisable");
  EXPECT_EQ(scene.GetScheduler().CountFor(&p), 0u);
}

TEST_F(ComponentRoutineTest, StopsWhenTheComponentIsDestroyed) {
  Probe& p = AddProbe(scene.Root().CreateChild("N"), "P");
  p.StartRoutine(Forever(journal));
  journal.Take();
  p.Destroy();
  // The routine is freed within Destroy, ahead of OnDisable. No frame has to pass, and OnDestroy
  // is still to come.
  EXPECT_EQ(journal.Take(), "freed P.OnDisable");
}

TEST_F(ComponentRoutineTest, StartingOnAnInactiveComponentIsRefusedAndLogged) {
  LogCapture log;
  Node& n = scene.Root().CreateChild("Hidden");
  n.SetActive(false);
  Probe& p = AddProbe(n, "P");
  // The id 0 reports the refusal; a delayed call by Invoke is refused the same way.
  EXPECT_EQ(p.StartRoutine(Forever(journal)), 0u);
  EXPECT_EQ(p.Invoke([] {}, 1), 0u);
  Frames(1);
  EXPECT_EQ(journal.Take(), "|");  // the refused routine never ran (its frame is freed unstarted)
  EXPECT_TRUE(log.Contains("[ENGINE] StartRoutine on an inactive component at Hidden; ignored"));
}

// The routine switches off its own owner. It is stopped at that point but keeps running up to its
// next co_await, so "after" is still written and "never" isn't.
Routine DeactivatesItsOwnNode(Journal& j, Node& n) {
  OnExit freed{[&j] { j.Add("freed"); }};
  co_await NextFrame();
  n.SetActive(false);
  j.Add("after");
  co_await NextFrame();
  j.Add("never");
}

TEST_F(ComponentRoutineTest, RoutineThatDisablesItsOwnerRunsToItsNextSuspensionThenStops) {
  Node& n = scene.Root().CreateChild("N");
  Probe& p = AddProbe(n, "P");
  p.StartRoutine(DeactivatesItsOwnNode(journal, n));
  journal.Take();
  Frames(1);
  // P.OnDisable runs inside SetActive, before the routine writes "after"; the frame is freed only
  // once the routine has suspended.
  EXPECT_EQ(journal.Take(), "| P.Start P.Update P.OnDisable after freed");
  n.SetActive(true);
  Frames(1);
  // The component updates again, without a second Start and without the stopped routine.
  EXPECT_EQ(journal.Take(), "P.OnEnable | P.Update");
}

}  // namespace
}  // namespace engine::testing
