/*
 * Runs short UI scripts against a small fixed scene and checks the verdict, the log and the scene
 * afterwards. The fixture's Run takes script text, one step per line, and gives back the failure
 * text, which is empty when the script passed. Single steps with a known outcome sit in a table
 * that feeds one parameterised test; behaviour that needs timers, a rebuilt scene, a captured log
 * or real pixels has a test of its own. Scene time and real time advance separately, by sceneStep
 * and realStep per frame, so a test can tell which of the two a step counts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/engine/driver/driver_fixture.h"
#include "tests/engine/render/render_test_util.h"

namespace engine::drivertest {
namespace {

using ::testing::HasSubstr;

// One step against the fixed screen: whether it holds, and the reason when not.
struct StepCase {
  // Becomes the suffix of the test's name, so it has to be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // Script text as Run takes it; it may hold several steps parted by a newline, as in the last
  // row.
  const char* line;
  const char* failure;  // empty: the step holds; else a part of the runner's failure
};

// GoogleTest finds this by argument lookup and prints the script line for a failing case instead
// of the struct's raw bytes.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.line; }

class DriverStepTest : public DriverFixture, public ::testing::WithParamInterface<StepCase> {};

TEST_P(DriverStepTest, Outcome) {
  const auto& c = GetParam();
  const std::string failure = Run(c.line);
  // An empty expectation needs an exact compare: every string contains "", so HasSubstr would pass
  // whatever went wrong.
  if (*c.failure == 0)
    EXPECT_EQ(failure, "");
  else
    EXPECT_THAT(failure, HasSubstr(c.failure));
}

// A wait or tap with no number of its own gives up after 0.5 s, while a trailing number replaces
// that limit, as in "wait_visible Main/Nope 1.5". Checks fail at once and carry no "(after ...)"
// part. A missing node fails check_visible-like steps but satisfies check_gone.
INSTANTIATE_TEST_SUITE_P(
    Steps, DriverStepTest,
    ::testing::Values(
        StepCase{"check_text_matches", "check_text Main/Title Главная", ""},
        StepCase{"check_text_mismatch_names_both", "check_text Main/Title \"Home\"",
                 "step 1 (check_text Main/Title \"Home\") failed: Main/Title shows \"Главная\", expected "
                 "\"Home\""},
        StepCase{"check_text_reads_a_child_label", "check_text Main/Button \"Войти\"", ""},
        StepCase{"check_text_missing_node", "check_text Main/Nope x", "failed: no node at Main/Nope"},
        StepCase{"check_text_without_text", "check_text Main/Box x", "failed: Main/Box shows no text"},
        StepCase{"check_text_reads_the_first_text_inside", "check_text Main Главная", ""},
        StepCase{"check_text_inactive", "check_text Main/Hidden Скрыто", "Main/Hidden is not visible"},
        StepCase{"check_visible_on_screen", "check_visible Main/Button", ""},
        StepCase{"check_visible_off_the_canvas", "check_visible Main/Offscreen",
                 "failed: Main/Offscreen is not visible"},
        StepCase{"check_visible_inactive", "check_visible Main/Hidden", "failed: Main/Hidden is not visible"},
        StepCase{"check_gone_inactive", "check_gone Main/Hidden", ""},
        StepCase{"check_gone_missing", "check_gone Main/Nope", ""},
        StepCase{"check_gone_visible", "check_gone Main/Title", "failed: Main/Title is visible"},
        StepCase{"wait_visible_times_out", "wait_visible Main/Hidden",
                 "Main/Hidden is not visible (after 0.5 s)"},
        StepCase{"wait_visible_own_timeout", "wait_visible Main/Nope 1.5",
                 "no node at Main/Nope (after 1.5 s)"},
        StepCase{"wait_gone_times_out", "wait_gone Main/Title", "Main/Title is still visible (after 0.5 s)"},
        StepCase{"wait_text_times_out", "wait_text Main/Title \"Готово\" 2",
                 "failed: Main/Title shows \"Главная\", expected \"Готово\" (after 2 s)"},
        StepCase{"tap_covered", "tap Main/Covered", "cannot tap Main/Covered: "},
        StepCase{"tap_not_interactable", "tap Main/Disabled", "cannot tap Main/Disabled: "},
        StepCase{"tap_inactive", "tap Main/Hidden", "Main/Hidden is not visible (after 0.5 s)"},
        StepCase{"tap_missing", "tap Main/Nope", "no node at Main/Nope (after 0.5 s)"},
        StepCase{"type_into_label", "type Main/Title x", "failed: Main/Title is not an input field"},
        StepCase{"screenshot_without_pixels", "screenshot shot.png", "cannot write"},
        StepCase{"bad_script_runs_nothing", "tap Main/Button\nfly away", "the script has 1 bad line"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

using UiDriverTest = DriverFixture;

// The counter is checked with check_text, which does not wait, so the effect of a tap has to be in
// place by the time the next step runs.
TEST_F(UiDriverTest, TapHitsTheButtonAndTheNextStepSeesIt) {
  EXPECT_EQ(Run("tap Main/Button\ncheck_text Main/Counter 1\ntap Main/Button\ncheck_text Main/Counter 2"),
            "");
  EXPECT_EQ(clicks, 2);
}

TEST_F(UiDriverTest, TapWaitsForTheNodeToAppear) {
  Node& hidden = *scene.Find("Main/Hidden");
  auto& b = hidden.AddComponent<Button>();
  // The node's label is made a raycast target so that the pointer has something to hit on a node
  // that carries only text.
  hidden.GetComponent<Label>()->SetRaycastTarget(true);
  int tapped = 0;
  b.onClick.Listen([&] { ++tapped; });
  // Shown after 0.3 s, within the 0.5 s the tap may wait.
  Main().GetComponent<Image>()->Invoke([&] { hidden.SetActive(true); }, 0.3);
  EXPECT_EQ(Run("tap Main/Hidden"), "");
  EXPECT_EQ(tapped, 1);
}

TEST_F(UiDriverTest, WaitTextPassesWhenTheTextArrives) {
  auto* counter = scene.Find("Main/Counter")->GetComponent<Label>();
  // The text comes after 3 s, far past the 0.5 s default, so the step passes only if its own limit
  // of 5 is used.
  Main().GetComponent<Image>()->Invoke([counter] { counter->SetText("Готово"); }, 3);
  EXPECT_EQ(Run("wait_text Main/Counter Готово 5"), "");
  // Ending near 3 and not near 5 shows that the wait stops once the text matches; 0.05 leaves room
  // for a few frames.
  EXPECT_NEAR(sceneClock.Now(), 3, 0.05);
}

TEST_F(UiDriverTest, TimeOutsCountRealSecondsNotSceneSeconds) {
  // A time-scaled run: every frame is ten scene seconds but a sixtieth of a real one.
  sceneStep = 10;
  EXPECT_THAT(Run("wait_visible Main/Hidden 1"), HasSubstr("(after 1 s)"));
  // One real second is 60 frames of 1/60 s, plus the frame that notices the limit. Counted in
  // scene seconds the wait would be over after a frame or so, since each frame adds 10.
  EXPECT_NEAR(frames, 61, 1);
}

TEST_F(UiDriverTest, SleepCountsSceneSeconds) {
  sceneStep = 0.5;
  // With real time standing still only scene time can end the sleep: four steps of 0.5 make the 2
  // seconds.
  realStep = 0;
  EXPECT_EQ(Run("sleep 2"), "");
  EXPECT_NEAR(sceneClock.Now(), 2, 1e-9);
}

TEST_F(UiDriverTest, WaitGoneSeesANodeDestroyed) {
  Node& title = *scene.Find("Main/Title");
  // The timer sits on Main's image, so it does not belong to the node it destroys. Afterwards the
  // path finds nothing, which counts as gone.
  Main().GetComponent<Image>()->Invoke([&title] { title.Destroy(); }, 0.2);
  EXPECT_EQ(Run("wait_gone Main/Title"), "");
}

TEST_F(UiDriverTest, TypedTextLandsInTheFieldAndStaysOutOfTheLog) {
  // The capture has to exist before the run, or the lines of the first steps would be missed.
  LogCapture log;
  EXPECT_EQ(Run("type Main/Name \"Иван\"\ncheck_text Main/Name Иван\ntype Main/Secret \"hunter22\"\n"
                "check_text Main/Secret \"••••••••\""),
            "");
  EXPECT_EQ(scene.Find("Main/Name")->GetComponent<InputField>()->GetText(), "Иван");
  EXPECT_EQ(scene.Find("Main/Secret")->GetComponent<InputField>()->GetText(), "hunter22");
  // "hunter22" has eight letters, so the log names the step with <8 characters> in its place. The
  // field likewise shows eight bullets to check_text, while GetText gives back the real text.
  EXPECT_TRUE(log.Contains("script: step 3 (type Main/Secret <8 characters>)"));
  for (auto& line : log.Lines()) EXPECT_THAT(line, ::testing::Not(HasSubstr("hunter22")));
}

TEST_F(UiDriverTest, BackRaisesTheBackKey) {
  int backs = 0;
  auto c = events.BackPressed.Connect([&] { ++backs; });
  EXPECT_EQ(Run("back\nback"), "");
  EXPECT_EQ(backs, 2);
}

TEST_F(UiDriverTest, DumpListsTheActiveTreeWithTexts) {
  // Gives the masked field something to leak; the loop at the end looks for it in each captured
  // line.
  scene.Find("Main/Secret")->GetComponent<InputField>()->SetText("hunter22");
  LogCapture log;
  EXPECT_EQ(Run("dump"), "");
  EXPECT_TRUE(log.Contains("dump: Main Image"));
  // The indent grows by two spaces per level: Main has one space after the colon, its child Title
  // three, and the label inside the button five.
  EXPECT_TRUE(log.Contains("dump:   Title Label \"Главная\" [0,0 720x80]"));
  EXPECT_TRUE(log.Contains("dump:     Label Label \"Войти\""));
  // Active but outside the 720 px wide canvas, so it is listed and marked hidden. The inactive
  // Main/Hidden is left out altogether, which is why its text must not turn up.
  EXPECT_TRUE(log.Contains("Offscreen Label \"Далеко\" [2000,300 200x60] hidden"));
  EXPECT_FALSE(log.Contains("Скрыто"));
  for (auto& line : log.Lines()) EXPECT_THAT(line, ::testing::Not(HasSubstr("hunter22")));
}

// The line of the node whose dump begins with `head` (after the indent), "" when none.
std::string DumpLine(const LogCapture& log, std::string_view head) {
  for (auto& line : log.Lines()) {
    if (line.rfind("dump:", 0) != 0) continue;
    // The search starts behind the five characters of "dump:", so the depth of the node does not
    // matter to the caller.
    const size_t start = line.find_first_not_of(' ', 5);
    // The first match in log order wins, so a head has to be specific. Each button has a child
    // named Label, for example, and only the text tells those apart.
    if (start != std::string::npos && line.compare(start, head.size(), head) == 0) return line;
  }
  return "";
}

TEST_F(UiDriverTest, DumpTellsTheGeometryWhatItNeeds) {
  // A list cut at y=1000..1100 with a button half inside it, a one-line text too long for its
  // rect, a name with a space, and a field whose own text scrolls inside it.
  auto& list = Main().CreateChild("List");
  list.Rect() = At(0, 1000, 720, 100);
  list.AddComponent<RectMask>();
  // The button covers y=1050..1150 on screen and the list ends at 1100, so 50 of its 100 px
  // remain: clip=0,1050,300,50.
  AddButton(list, "Half", "Наполовину", At(0, 50, 300, 100));
  AddLabel(Main(), "Narrow", "Очень длинная строка без переноса", At(0, 1200, 40, 40)).SetWrap(false);
  AddButton(Main(), "Две кнопки", "Ок", At(400, 1200, 100, 60));
  scene.Find("Main/Name")->GetComponent<InputField>()->SetText("Текст поля, длиннее самого поля в разы");
  LogCapture log;
  EXPECT_EQ(Run("dump"), "");

  struct Case {
    const char* head;
    const char* has;     // a part of the node's line
    const char* hasNot;  // "" for none
  };
  // clip= gives the part left by a mask, need= the size the text asks for, and under= the node
  // lying on top. Covered spans 100..400 by 700..800, wholly inside Overlay's 50..450 by 650..850.
  // A name with a space is quoted in the dump.
  const Case cases[] = {
      {"Button Image Button", "[100,100 300x100] tap", "under="},
      {"Covered Image Button", "[100,700 300x100] tap under=\"Main/Overlay\"", ""},
      {"Half Image Button", "[0,1050 300x100] tap clip=0,1050,300,50", "hidden"},
      {"Label Label \"Наполовину\"", "clip=0,1050,300,50 wrap need=", " tap"},
      {"Title Label", "[0,0 720x80] wrap need=", "clip="},
      {"Overlay Label", "[50,650 400x200]", "need="},
      {"\"Две кнопки\" Image Button", "[400,1200 100x60] tap", ""},
      {"Text Label", "[100,400 500x80]", "need="},  // the field's own text, windowed
      {"Box Image", "[500,100 100x100]", " tap"},
  };
  for (const auto& c : cases) {
    const std::string line = DumpLine(log, c.head);
    // DumpLine returns "" for a node that was not listed, and that fails here because no row has
    // an empty part to look for.
    EXPECT_THAT(line, HasSubstr(c.has)) << c.head;
    // An empty hasNot has to be skipped: each line contains "", so the negated match would fail.
    if (*c.hasNot) {
      EXPECT_THAT(line, ::testing::Not(HasSubstr(c.hasNot))) << c.head;
    }
  }
  // The long line asks for more width than its 40 px and the height of one line.
  const std::string narrow = DumpLine(log, "Narrow Label");
  EXPECT_THAT(narrow, ::testing::Not(HasSubstr(" wrap")));
  float w = 0, h = 0;
  // The size follows the five characters of "need=" as width, an x and height; both numbers must
  // parse before they are compared.
  ASSERT_EQ(std::sscanf(narrow.c_str() + narrow.find("need=") + 5, "%fx%f", &w, &h), 2) << narrow;
  EXPECT_GT(w, 200);
  EXPECT_GT(h, 0);
  // Broken to fit 40 px, this text would stand many lines tall, so a small height shows it was
  // measured as a single line.
  EXPECT_LT(h, 80);
}

TEST_F(UiDriverTest, StepsSurviveASceneRebuild) {
  // Sign-out clears the scene and builds it again while a wait runs.
  bool rebuilt = false;
  scene.AddPreUpdateHook([this, &rebuilt] {
    // The hook runs before each update, so the flag limits the rebuild to once; otherwise the
    // scene would be cleared again in every later frame. 0.2 s falls inside the 0.5 s the wait may
    // take.
    if (rebuilt || sceneClock.Now() < 0.2) return;
    rebuilt = true;
    // The nodes the wait has looked at so far are gone after this. The step can pass only by
    // finding Main/Title anew by its path, since the old title never showed the new text.
    scene.Clear();
    auto& main = scene.Root().CreateChild("Main");
    main.Rect() = RectTransform::Fill();
    AddLabel(main, "Title", "Вход", At(0, 0, 720, 80));
  });
  EXPECT_EQ(Run("wait_text Main/Title Вход"), "");
  EXPECT_TRUE(rebuilt);
}

TEST_F(UiDriverTest, TheRunEndsInTheFrameOfItsLastStep) {
  // So a last step that quits the app (back on the first page) does not race the verdict.
  ScriptRunner runner(driver, ParseScript("check_visible Main"));
  // A single frame has to carry the only step to its end; Poll returns true just while the script
  // still has work.
  scene.Frame();
  EXPECT_FALSE(runner.Poll());
  EXPECT_TRUE(runner.Passed());
  // An abort after the verdict changes nothing, so the run stays passed.
  runner.Abort("the app quit before the script ended");
  EXPECT_TRUE(runner.Passed());
}

TEST_F(UiDriverTest, QuittingEarlyFailsTheRun) {
  ScriptRunner runner(driver, ParseScript("wait_visible Main/Hidden 5\ncheck_visible Main"));
  scene.Frame();
  EXPECT_TRUE(runner.Poll());
  // The first step is still waiting here, so the abort is charged to it and its reason replaces
  // the usual time-out text. The second step never starts.
  runner.Abort("the app quit before the script ended");
  EXPECT_EQ(runner.ExitCode(), 1);
  EXPECT_EQ(runner.Failure(),
            "step 1 (wait_visible Main/Hidden 5) failed: the app quit before the script ended");
}

TEST_F(UiDriverTest, ScreenshotPathsGoUnderTheScreenshotFolder) {
  EXPECT_EQ(driver.ScreenshotPath("a/b.png"), (dir.Path() / "a/b.png").string());
  EXPECT_EQ(driver.ScreenshotPath("/tmp/x.png"), "/tmp/x.png");
  // Built without options, so there is no folder to put in front and a relative path stays as
  // given. With a folder, only relative paths are joined to it.
  UiDriver plain(scene, events, renderer, realClock);
  EXPECT_EQ(plain.ScreenshotPath("b.png"), "b.png");
}

TEST_F(UiDriverTest, ScreenshotWritesAPngOfTheScreen) {
  auto& headless = rendertest::SharedHeadless();
  ASSERT_TRUE(headless.window) << "no offscreen video";
  // The other tests need no pixels; this one points the fixture at a real offscreen window, so
  // that its frames have something to read back.
  renderer = &headless.window->GetRenderer();
  UiDriver shooter(scene, events, renderer, realClock, UiDriverOptions{0.5, dir.Path().string()});
  ScriptRunner runner(shooter, ParseScript("screenshot shots/main.png"));
  // The frame comes before the first Poll because steps advance only while frames run.
  do scene.Frame();
  while (runner.Poll());
  ASSERT_TRUE(runner.Passed()) << runner.Failure();

  const auto file = dir.Path() / "shots/main.png";
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 8u);
  // The eight bytes with which each PNG file begins. The size check above makes sure there are
  // that many to compare.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  auto decoded = DecodeImage(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  const auto& image = decoded.image;
  EXPECT_EQ(image.width, 720);
  EXPECT_EQ(image.height, 1280);
  // The button's blue, where the button is.
  EXPECT_EQ(rendertest::PixelAt(image, 120, 110), (Color{20, 120, 200, 255}));
  // The headless window is shared between tests, so the fixture goes back to the renderer it owns.
  renderer = ownedRenderer.get();
}

}  // namespace
}  // namespace engine::drivertest
