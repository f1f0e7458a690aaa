/*
 * Checks the scheduler against a hand-set clock, so time passes only when a test moves it. The
 * first two fixtures drive a bare Scheduler through one Step helper and read call counts or
 * recorded tween values. ComponentTweenTest works through a scene instead, where a Probe starts
 * tweens on another node and loses them when it is disabled. The last part calls the easing
 * functions directly, without a scheduler.
 */
#include "engine/core/scheduler.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "probe.h"

namespace engine::testing {
namespace {

// The clock is declared before the scheduler because the scheduler is constructed from it. Only
// the address of owner matters here: calls and tweens are registered under it, and its value is
// never read.
class InvokeTest : public ::testing::Test {
 protected:
  ManualClock clock;
  Scheduler sched{clock};
  int owner = 0;
  int calls = 0;
  // Time moves before the scheduler runs, so work due exactly at the new time runs in the same
  // call: two steps of 0.5 reach a delay of 1.0.
  void Step(double dt) {
    clock.Advance(dt);
    sched.Step();
  }
};

TEST_F(InvokeTest, RunsOnceWhenDue) {
  const TaskId id = sched.Invoke([this] { ++calls; }, 1.0, &owner);
  Step(0.5);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(sched.IsRunning(id));
  Step(0.5);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(sched.IsRunning(id));
  Step(5);
  EXPECT_EQ(calls, 1);
}

TEST_F(InvokeTest, StoppedBeforeItIsDueNeverRuns) {
  const TaskId id = sched.Invoke([this] { ++calls; }, 1.0, &owner);
  sched.Stop(id);
  Step(2);
  EXPECT_EQ(calls, 0);
}

TEST_F(InvokeTest, AddedDuringAStepWaitsForTheNextStepEvenWithoutDelay) {
  sched.Invoke(
      [this] {
        ++calls;
        sched.Invoke([this] { calls += 10; }, 0, &owner);
      },
      0, &owner);
  // The outer call runs and queues the inner one, leaving calls at 1. The inner one has no delay
  // either, yet waits for the second step, which gives 1 + 10 = 11.
  Step(0);
  EXPECT_EQ(calls, 1);
  Step(0);
  EXPECT_EQ(calls, 11);
}

TEST_F(InvokeTest, DelayedCallStoppedByAnEarlierOneInTheSameStepDoesNotRun) {
  TaskId second = 0;
  // Captured by reference because second gets its id only after this lambda is registered. Both
  // calls are due in the same step, and this one goes first.
  sched.Invoke([&] { sched.Stop(second); }, 0, &owner);
  second = sched.Invoke([this] { ++calls; }, 0, &owner);
  Step(0);
  EXPECT_EQ(calls, 0);
}

TEST_F(InvokeTest, ThrowingCallIsLoggedAndOthersStillRun) {
  LogCapture log;
  sched.Invoke([] { throw std::runtime_error("oops"); }, 0, &owner);
  sched.Invoke([this] { ++calls; }, 0, &owner);
  Step(0);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log.Contains("[ENGINE] delayed call failed: oops"));
}

class TweenTest : public InvokeTest {
 protected:
  std::vector<float> applied;
  int completed = 0;
  TaskId Start(double duration, double delay = 0, easing::Fn ease = easing::Linear) {
    TweenSpec spec;
    spec.duration = duration;
    spec.delay = delay;
    spec.ease = ease;
    spec.apply = [this](float v) { applied.push_back(v); };
    spec.onComplete = [this] { ++completed; };
    return sched.StartTween(spec, &owner);
  }
};

TEST_F(TweenTest, StepsEasedProgressAndEndsWithExactlyOneThenCompletes) {
  // Elapsed times are 0, 0.5, 1.2 and 2.2. InQuad squares the progress, so 0.5 applies 0.25; 1.2
  // is clamped to 1 and completes the tween, and the last step adds no fourth value.
  Start(1.0, 0, easing::InQuad);
  Step(0.0);
  Step(0.5);
  EXPECT_EQ(completed, 0);
  Step(0.7);  // past the end: clamped
  Step(1.0);
  ASSERT_EQ(applied.size(), 3u);
  EXPECT_FLOAT_EQ(applied[0], 0.0f);
  EXPECT_FLOAT_EQ(applied[1], 0.25f);
  EXPECT_EQ(applied[2], 1.0f);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, DelayHoldsItBack) {
  Start(1.0, 0.5);
  Step(0.25);
  EXPECT_TRUE(applied.empty());
  // The total is now 1.0. Less the delay of 0.5, that is half of the duration, so time that
  // overshoots the delay counts toward the tween.
  Step(0.75);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_FLOAT_EQ(applied[0], 0.5f);
}

TEST_F(TweenTest, ZeroDurationAppliesTheEndOnTheFirstStep) {
  Start(0);
  Step(0);
  EXPECT_EQ(applied, std::vector<float>{1.0f});
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, StoppedTweenNeverCompletes) {
  const TaskId id = Start(1.0);
  Step(0.5);
  sched.Stop(id);
  Step(1.0);
  EXPECT_EQ(applied.size(), 1u);
  EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, ThrowingApplyEndsTheTweenAndIsLogged) {
  LogCapture log;
  TweenSpec spec;
  spec.duration = 1;
  spec.apply = [](float) { throw std::runtime_error("bad apply"); };
  spec.onComplete = [this] { ++completed; };
  const TaskId id = sched.StartTween(spec, &owner);
  Step(2);
  EXPECT_FALSE(sched.IsRunning(id));
  EXPECT_EQ(completed, 0);
  EXPECT_TRUE(log.Contains("[ENGINE] tween failed: bad apply"));
}

// Tweens owned by components.
class ComponentTweenTest : public SceneTest {
 protected:
  Node& target = scene.Root().CreateChild("Target");
  Probe& probe = AddProbe(scene.Root().CreateChild("Owner"), "P");
};

TEST_F(ComponentTweenTest, FadeMoveAndSizeStartFromTheCurrentValueAndEndExactlyOnTarget) {
  target.SetOpacity(0.1f);
  target.Rect().anchoredPosition = {10, 20};
  target.Rect().sizeDelta = {100, 50};
  probe.FadeTo(target, 0.7f, 1.0, easing::InOutSine);
  probe.MoveTo(target, {-33.3f, 71.9f}, 1.0);
  probe.SizeTo(target, {0.3f, 1234.5f}, 1.0);
  Frames(1, 0.5);
  EXPECT_GT(target.Opacity(), 0.1f);
  EXPECT_LT(target.Opacity(), 0.7f);
  Frames(1, 0.25);
  // Clears the marks left by the earlier frames, so the dirty flag checked below can only come
  // from the final frame.
  target.ClearLayoutDirty();
  Frames(1, 0.25);
  EXPECT_EQ(target.Opacity(), 0.7f);
  EXPECT_EQ(target.Rect().anchoredPosition, (Vec2{-33.3f, 71.9f}));
  EXPECT_EQ(target.Rect().sizeDelta, (Vec2{0.3f, 1234.5f}));
  EXPECT_TRUE(target.LayoutDirty());
  EXPECT_EQ(scene.GetScheduler().CountFor(&probe), 0u);
}

TEST_F(ComponentTweenTest, StopsWithItsOwnerAndCancelInvokesSparesRoutines) {
  probe.FadeTo(target, 0.0f, 1.0);
  int calls = 0;
  probe.Invoke([&] { ++calls; }, 0.5);
  struct R {
    static Routine Idle() {
      for (;;) co_await NextFrame();
    }
  };
  probe.StartRoutine(R::Idle());
  // Removes the pending call but not the routine, so one entry remains under the probe. Disabling
  // the probe below then drops both the routine and the new fade; no frame runs before that, so
  // opacity is still 1.0.
  probe.CancelInvokes();
  EXPECT_EQ(scene.GetScheduler().CountFor(&probe), 1u);
  probe.FadeTo(target, 0.0f, 1.0);
  probe.SetEnabled(false);
  EXPECT_EQ(scene.GetScheduler().CountFor(&probe), 0u);
  Frames(2, 1.0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(target.Opacity(), 1.0f);
}

TEST_F(ComponentTweenTest, TargetFreedMidwayIsLeftAlone) {
  probe.MoveTo(target, {100, 100}, 1.0);
  Frames(1, 0.5);
  target.Destroy();
  Frames(2, 0.5);  // the tween keeps stepping against a freed node
  EXPECT_EQ(scene.Find("Target"), nullptr);
}

struct NamedEase {
  const char* name;
  easing::Fn fn;
};

class EasingCurve : public ::testing::TestWithParam<NamedEase> {};

TEST_P(EasingCurve, MapsTheEndpointsExactlyAndClampsOutside) {
  const auto fn = GetParam().fn;
  EXPECT_EQ(fn(0.0f), 0.0f);
  EXPECT_EQ(fn(1.0f), 1.0f);
  EXPECT_EQ(fn(-0.5f), 0.0f);
  EXPECT_EQ(fn(1.5f), 1.0f);
  EXPECT_EQ(fn(std::nanf("")), 0.0f);
  // Only finiteness is checked between the endpoints, because curves such as InBack leave the 0 to
  // 1 range on the way.
  for (float t = 0.05f; t < 1.0f; t += 0.05f) EXPECT_TRUE(std::isfinite(fn(t))) << t;
}

// The stringized name becomes the test name suffix, so it has to be unique in the list and a valid
// identifier.
#define EASE(f) \
  NamedEase { #f, easing::f }
INSTANTIATE_TEST_SUITE_P(All, EasingCurve,
                         ::testing::Values(EASE(Linear), EASE(InQuad), EASE(OutQuad), EASE(InOutQuad),
                                           EASE(InCubic), EASE(OutCubic), EASE(InOutCubic), EASE(InQuart),
                                           EASE(OutQuart), EASE(InOutQuart), EASE(InSine), EASE(OutSine),
                                           EASE(InOutSine), EASE(InExpo), EASE(OutExpo), EASE(InOutExpo),
                                           EASE(InBack), EASE(OutBack), EASE(InOutBack), EASE(OutBounce),
                                           EASE(InBounce), EASE(OutElastic)),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });
#undef EASE

TEST(Easing, ReferenceValuesOfTheStandardCurves) {
  // The values follow from the usual formulas. InOutCubic at 0.75 is 1 - (2 - 1.5)^3 / 2 = 1 -
  // 0.0625 = 0.9375, and InBack at 0.5 is 2.70158 * 0.125 - 1.70158 * 0.25 = -0.0876975, below
  // zero by design of the curve.
  struct {
    easing::Fn fn;
    float t, expected;
  } cases[] = {
      {easing::InQuad, 0.5f, 0.25f},        {easing::OutQuad, 0.5f, 0.75f},
      {easing::InOutQuad, 0.25f, 0.125f},   {easing::InOutQuad, 0.5f, 0.5f},
      {easing::InCubic, 0.5f, 0.125f},      {easing::OutCubic, 0.5f, 0.875f},
      {easing::InOutCubic, 0.75f, 0.9375f}, {easing::InSine, 0.5f, 0.29289322f},
      {easing::InOutSine, 0.5f, 0.5f},      {easing::InExpo, 0.5f, 0.03125f},
      {easing::OutBounce, 0.5f, 0.765625f}, {easing::InBack, 0.5f, -0.0876975f},
  };
  for (auto& c : cases) EXPECT_NEAR(c.fn(c.t), c.expected, 1e-5f) << c.t;
}

}  // namespace
}  // namespace engine::testing
