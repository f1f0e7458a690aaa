/*
 * Pins the order in which a scene runs component hooks. Probes write each hook into a shared
 * journal, and a test compares the whole journal as one string, so a missing, extra or misplaced
 * call fails it. The table of scenarios runs through one parameterized test; the tests after it
 * cover throwing hooks, clearing during an update, guarded callbacks, trees without a scene, the
 * clock and the phases of a frame. A pre-update hook writes "|" at the start of each frame, so
 * entries before the first bar happened outside a frame. Taking the journal also empties it, which
 * lets a test drop its setup.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/core/log.h"
#include "probe.h"

namespace engine::testing {
namespace {

// The callback takes the base SceneTest because this type must exist before LifecycleOrder, which
// is parameterized on it.
struct LifecycleCase {
  const char* name;
  std::function<void(SceneTest&, Journal&)> run;
  const char* expected;  // "|" marks the start of each frame
};

// The using declarations and GetScene make protected members of SceneTest public, so that the free
// helper functions below can reach them.
class LifecycleOrder : public SceneTest, public ::testing::WithParamInterface<LifecycleCase> {
 public:
  using SceneTest::AddProbe;
  using SceneTest::Frames;
  Scene& GetScene() { return scene; }
};

// Shortcuts so the table reads like the scenarios it describes.
Scene& S(SceneTest& t) { return static_cast<LifecycleOrder&>(t).GetScene(); }
// The downcast holds because FollowsUnityRules passes its own LifecycleOrder object as the
// SceneTest.
Probe& Add(SceneTest& t, Node& n, const char* tag) {
  return static_cast<LifecycleOrder&>(t).AddProbe(n, tag);
}
void Run(SceneTest& t, int frames) { static_cast<LifecycleOrder&>(t).Frames(frames); }

const LifecycleCase kCases[] = {
    {"AwakeAndOnEnableAtAddComponentStartBeforeFirstUpdate",
     [](SceneTest& t, Journal&) {
       // On an active node Awake and OnEnable run inside AddComponent, hence before the first bar.
       // Start waits for the frame and isn't repeated in the second one.
       Add(t, S(t).Root(), "A");
       Run(t, 2);
     },
     "A.Awake A.OnEnable | A.Start A.Update | A.Update"},
    {"InactiveNodeSleepsUntilActivated",
     [](SceneTest& t, Journal&) {
       Node& n = S(t).Root().CreateChild("N");
       n.SetActive(false);
       Add(t, n, "A");
       Run(t, 1);
       // Activation wakes the component right here, between the frames, so its entries land before
       // the second bar.
       n.SetActive(true);
       Run(t, 1);
     },
     "| A.Awake A.OnEnable | A.Start A.Update"},
    {"DisabledComponentIsAwokenButNotEnabled",
     [](SceneTest& t, Journal&) {
       Node& n = S(t).Root().CreateChild("N");
       n.SetActive(false);
       Probe& a = Add(t, n, "A");
       // Disabled before it ever woke: activating the node then runs Awake alone. OnEnable waits
       // for SetEnabled(true), and Start for the frame after that.
       a.SetEnabled(false);
       n.SetActive(true);
       Run(t, 1);
       a.SetEnabled(true);
       Run(t, 1);
     },
     "A.Awake | A.OnEnable | A.Start A.Update"},
    {"ActivatingParentsWakesParentsFirstComponentByComponent",
     [](SceneTest& t, Journal& j) {
       Node& holder = S(t).Root().CreateChild("H");
       // Under an inactive holder the whole tree can be built without waking anything, so a single
       // SetActive produces the full order. P1 gets both its hooks before P2 gets its Awake.
       holder.SetActive(false);
       Node& p = holder.CreateChild("P");
       Add(t, p, "P1");
       Add(t, p, "P2");
       Add(t, p.CreateChild("C"), "C1");
       holder.SetActive(true);
       // A slash separates steps that happen without a frame between them.
       j.Add("/");
       holder.SetActive(false);
       j.Add("/");
       // The second activation brings OnEnable only; Awake isn't repeated.
       holder.SetActive(true);
     },
     "P1.Awake P1.OnEnable P2.Awake P2.OnEnable C1.Awake C1.OnEnable / "
     "P1.OnDisable P2.OnDisable C1.OnDisable / P1.OnEnable P2.OnEnable C1.OnEnable"},
    {"InactiveChildStaysAsleepWhenItsParentToggles",
     [](SceneTest& t, Journal&) {
       Node& p = S(t).Root().CreateChild("P");
       Node& c = p.CreateChild("C");
       c.SetActive(false);
       Add(t, c, "C1");
       // The child's own flag is off, so switching its parent off and on never reaches it, and the
       // journal holds only the frame's bar.
       p.SetActive(false);
       p.SetActive(true);
       Run(t, 1);
     },
     "|"},
    {"SetEnabledTogglesEnableHooksAndStartRunsOnce",
     [](SceneTest& t, Journal&) {
       Probe& a = Add(t, S(t).Root(), "A");
       Run(t, 1);
       a.SetEnabled(false);
       Run(t, 1);
       // Comes after the empty second frame and before the third, so OnEnable stands between those
       // two bars. The third frame then has Update but no second Start.
       a.SetEnabled(true);
       Run(t, 1);
     },
     "A.Awake A.OnEnable | A.Start A.Update A.OnDisable | A.OnEnable | A.Update"},
    {"AwakeThatDeactivatesItsNodeSkipsOnEnable",
     [](SceneTest& t, Journal& j) {
       Node& n = S(t).Root().CreateChild("N");
       Add(t, n, "A").onAwake = [](Probe&) {};
       n.SetActive(false);
       // Throws away the entries of the first half; the expected text covers B alone.
       j.Take();
       Node& m = S(t).Root().CreateChild("M");
       // The action is assigned after AddComponent returns, too late for an Awake on an active
       // node. Keeping the node inactive puts it in place before Awake runs.
       m.SetActive(false);
       Add(t, m, "B").onAwake = [](Probe& p) { p.GetNode().SetActive(false); };
       m.SetActive(true);
       j.Add("/");
       // Awake is already spent, so this activation yields just the OnEnable that was skipped
       // before.
       m.SetActive(true);
     },
     "B.Awake / B.OnEnable"},
    {"NodeDestroyedDuringUpdateIsDisabledAtOnceAndDestroyedAtFrameEnd",
     [](SceneTest& t, Journal& j) {
       // NB is the earlier child but gets its component later. A still starts and updates first:
       // the order follows when the components were added, not the order of the nodes.
       Node& nb = S(t).Root().CreateChild("NB");
       Add(t, S(t).Root().CreateChild("NA"), "A").onUpdate = [&t](Probe&) {
         // In the second frame the node is gone and Find returns null.
         if (Node* n = S(t).Find("NB")) n->Destroy();
       };
       Add(t, nb, "B");
       // The late hook separates the two halves of a destroy: B.OnDisable comes at once, before
       // "late", and B.OnDestroy at the end of the frame, after it.
       S(t).AddLateHook([&j] { j.Add("late"); });
       Run(t, 2);
     },
     "A.Awake A.OnEnable B.Awake B.OnEnable | A.Start B.Start A.Update B.OnDisable late B.OnDestroy | "
     "A.Update late"},
    {"ComponentDestroyedDuringUpdateGetsNoMoreUpdates",
     [](SceneTest& t, Journal&) {
       Node& n = S(t).Root().CreateChild("N");
       Probe& a = Add(t, n, "A");
       Probe& b = Add(t, n, "B");
       // The reference to b dangles once the first frame has ended. The life handle is captured
       // along with it, so the second Update can tell without touching b.
       a.onUpdate = [&b, life = b.Life()](Probe&) {
         if (!life.expired()) b.Destroy();
       };
       Run(t, 2);
     },
     "A.Awake A.OnEnable B.Awake B.OnEnable | A.Start B.Start A.Update B.OnDisable B.OnDestroy | A.Update"},
    {"DestroyingParentsRunsHooksParentsFirst",
     [](SceneTest& t, Journal&) {
       Node& p = S(t).Root().CreateChild("P");
       Add(t, p, "P1");
       Add(t, p.CreateChild("C"), "C1");
       // Outside a frame the split is the same: OnDisable runs now, OnDestroy during the next
       // frame.
       p.Destroy();
       Run(t, 1);
     },
     "P1.Awake P1.OnEnable C1.Awake C1.OnEnable P1.OnDisable C1.OnDisable | P1.OnDestroy C1.OnDestroy"},
    {"NeverAwokenComponentGetsNoOnDestroy",
     [](SceneTest& t, Journal&) {
       Node& n = S(t).Root().CreateChild("N");
       n.SetActive(false);
       // The component never woke, so neither its own destroy nor its node's runs a hook.
       Add(t, n, "A").Destroy();
       n.Destroy();
       Run(t, 1);
     },
     "|"},
    {"ComponentAddedDuringUpdateStartsNextFrame",
     [](SceneTest& t, Journal& j) {
       Add(t, S(t).Root(), "A").onUpdate = [&j](Probe& a) {
         // The size check adds B only once. B wakes inside A's Update, yet gets its Start and
         // first Update in the next frame, where Start comes before A.Update.
         if (a.GetNode().Components().size() == 1) a.GetNode().AddComponent<Probe>(j, "B");
       };
       Run(t, 2);
     },
     "A.Awake A.OnEnable | A.Start A.Update B.Awake B.OnEnable | B.Start A.Update B.Update"},
    {"TreeBuiltOutsideTheSceneWakesWhenAttached",
     [](SceneTest& t, Journal& j) {
       // A tree without a scene runs no hooks while it is built, as the slash standing first
       // shows. Attaching it wakes A and C1 but not H, whose node is inactive itself.
       auto tree = std::make_unique<Node>("T");
       tree->AddComponent<Probe>(j, "A");
       Node& hidden = tree->CreateChild("Hidden");
       hidden.SetActive(false);
       hidden.AddComponent<Probe>(j, "H");
       tree->CreateChild("C").AddComponent<Probe>(j, "C1");
       j.Add("/");
       S(t).Root().AddChild(std::move(tree));
     },
     "/ A.Awake A.OnEnable C1.Awake C1.OnEnable"},
    {"MovingUnderAnInactiveParentDisables",
     [](SceneTest& t, Journal& j) {
       Node& holder = S(t).Root().CreateChild("H");
       holder.SetActive(false);
       Node& n = S(t).Root().CreateChild("N");
       Add(t, n, "A");
       // Moving under an inactive parent acts like a deactivation. The component is kept, so
       // activating the holder brings OnEnable without another Awake.
       n.SetParent(holder);
       j.Add("/");
       holder.SetActive(true);
     },
     "A.Awake A.OnEnable A.OnDisable / A.OnEnable"},
    {"MovingOutOfTheSceneDisablesAndBackEnables",
     [](SceneTest& t, Journal& j) {
       Node outside("Outside");
       outside.CreateChild("Shelf");
       Node& n = S(t).Root().CreateChild("N");
       Add(t, n, "A");
       n.SetParent(*outside.Find("Shelf"));
       j.Add("/");
       outside.Find("Shelf/N")->SetParent(S(t).Root());
       // N has already moved back, so destroying its former parent adds nothing to the journal.
       outside.Find("Shelf")->Destroy();
     },
     "A.Awake A.OnEnable A.OnDisable / A.OnEnable"},
    {"ClearDisablesThenDestroysEverything",
     [](SceneTest& t, Journal&) {
       Add(t, S(t).Root(), "R");
       Node& p = S(t).Root().CreateChild("P");
       Add(t, p, "P1");
       Add(t, p.CreateChild("C"), "C1");
       Run(t, 1);
       // Every OnDisable comes before the first OnDestroy, parents first in both rounds, and the
       // root's own component is included.
       S(t).Clear();
     },
     "R.Awake R.OnEnable P1.Awake P1.OnEnable C1.Awake C1.OnEnable | R.Start P1.Start C1.Start R.Update "
     "P1.Update "
     "C1.Update R.OnDisable P1.OnDisable C1.OnDisable R.OnDestroy P1.OnDestroy C1.OnDestroy"},
};

TEST_P(LifecycleOrder, FollowsUnityRules) {
  GetParam().run(*this, journal);
  EXPECT_EQ(journal.Take(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LifecycleOrder, ::testing::ValuesIn(kCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

class LifecycleTest : public SceneTest {};

TEST_F(LifecycleTest, ThrowingHookIsLoggedAndTheFrameGoesOn) {
  LogCapture log;
  Node& n = scene.Root().CreateChild("Screen").CreateChild("Panel");
  AddProbe(n, "A").onUpdate = [](Probe&) { throw std::runtime_error("boom"); };
  AddProbe(n, "B");
  Frames(2);
  EXPECT_EQ(journal.Take(),
            "A.Awake A.OnEnable B.Awake B.OnEnable | A.Start B.Start A.Update B.Update | A.Update B.Update");
  // Logged once per frame for two frames: a throwing Update doesn't disable the component, and B
  // still gets its turn after it. The path in the message leaves out the root.
  EXPECT_EQ(log.Count("[ENGINE] Update failed on Screen/Panel: boom"), 2u);
}

TEST_F(LifecycleTest, ClearFromInsideUpdateSkipsTheFreedComponents) {
  // B is still waiting for its Update in this frame when Clear frees it, so the update loop must
  // skip it. Both OnDestroy hooks run within the same frame.
  AddProbe(scene.Root().CreateChild("A"), "A").onUpdate = [this](Probe&) { scene.Clear(); };
  AddProbe(scene.Root().CreateChild("B"), "B");
  Frames(1);
  EXPECT_EQ(
      journal.Take(),
      "A.Awake A.OnEnable B.Awake B.OnEnable | A.Start B.Start A.Update A.OnDisable B.OnDisable A.OnDestroy "
      "B.OnDestroy");
  EXPECT_EQ(scene.Root().ChildCount(), 0u);
  Frames(1);
  // The scene stays usable after such a clear: the next frame runs with nothing in it.
  EXPECT_EQ(journal.Take(), "|");
}

TEST_F(LifecycleTest, LifeExpiresAtDestroyAndGuardedCallbacksAreDropped) {
  Probe& a = AddProbe(scene.Root().CreateChild("N"), "A");
  int calls = 0;
  // The amounts 1, 10, 100 and 1000 are distinct digits of the sum, so a wrong total would tell
  // which call slipped through. Only the first is made while the component lives; the others come
  // through the event and directly, before and after the frame that ends the destroy.
  auto guarded = a.Guard([&calls](int add) { calls += add; });
  Event<int> reply;
  reply.Listen(guarded);
  reply(1);
  auto life = a.Life();
  a.Destroy();
  EXPECT_TRUE(life.expired());
  reply(10);
  guarded(100);
  Frames(1);
  reply(1000);
  EXPECT_EQ(calls, 1);
}

TEST_F(LifecycleTest, DestroyOutsideASceneIsImmediateAndRunsNoHooks) {
  Node tree("T");
  Node& child = tree.CreateChild("C");
  child.AddComponent<Probe>(journal, "A");
  Probe& b = tree.AddComponent<Probe>(journal, "B");
  // With no scene there is no frame end to wait for: the component leaves the list within the
  // call, and a child node likewise.
  b.Destroy();
  EXPECT_EQ(tree.Components().size(), 0u);
  child.Destroy();
  EXPECT_EQ(tree.ChildCount(), 0u);
  EXPECT_EQ(journal.Take(), "");
}

TEST_F(LifecycleTest, DeltaTimeIsZeroOnTheFirstFrameThenTheClockStep) {
  // The clock moves by 0.5 before this frame, yet the delta is 0 because no earlier frame exists
  // to measure from.
  Frames(1, 0.5);
  EXPECT_DOUBLE_EQ(scene.DeltaTime(), 0.0);
  Frames(1, 0.25);
  EXPECT_DOUBLE_EQ(scene.DeltaTime(), 0.25);
  EXPECT_EQ(scene.FrameCount(), 2u);
}

Routine TickAfterAFrame(Journal& j) {
  co_await NextFrame();
  j.Add("routine");
}

// Pre-update hooks, Update, routines, delayed calls, tweens, late hooks, then deferred destroys.
TEST_F(LifecycleTest, FrameRunsItsPhasesInOrder) {
  Probe& a = AddProbe(scene.Root().CreateChild("A"), "A");
  AddProbe(scene.Root().CreateChild("D"), "D");
  // Gets both Starts out of the way, so the journal of the next frame holds only the phases under
  // test.
  Frames(1);
  journal.Take();

  a.StartRoutine(TickAfterAFrame(journal));
  // A delay of 0 here and a duration of 0 for the tween make both due in the coming frame.
  a.Invoke([this] { journal.Add("invoke"); }, 0);
  TweenSpec tween;
  tween.duration = 0;
  tween.apply = [this](float) { journal.Add("tween"); };
  a.Tween(tween);
  a.onUpdate = [this](Probe&) {
    // D is destroyed before its turn, so it gets no Update: OnDisable follows A.Update directly
    // and OnDestroy closes the frame.
    if (Node* d = scene.Find("D")) d->Destroy();
  };
  scene.AddLateHook([this] { journal.Add("late"); });
  Frames(1);
  EXPECT_EQ(journal.Take(), "| A.Update D.OnDisable routine invoke tween late D.OnDestroy");
}

}  // namespace
}  // namespace engine::testing
