/*
 * Runs UI script steps against a live scene without blocking. ScriptRunner hands the driver one
 * step at a time through Begin, then polls once per frame; each poll makes one attempt, which
 * looks its node up again and either ends the step or leaves a reason behind for the time-out
 * message. Parse errors end a run before its first step starts. Wait time-outs run on the real
 * clock, while sleeps run on scene time. The helpers at the top turn nodes into the quoted texts,
 * rects and tree dumps used in messages and logs.
 */
#include "engine/driver/ui_driver.h"

#include <cxxabi.h>

#include <cmath>
#include <filesystem>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/render/clip_stack.h"
#include "engine/render/renderer.h"
#include "engine/render/utf8.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/text_target.h"
#include "engine/ui/ui_context.h"

namespace engine {
namespace {

// Long texts are cut in messages and dumps; the check itself uses the whole text.
constexpr size_t kShownChars = 120;

// Quotes and escapes a text for one log line. The limit counts code points, not bytes, and an
// escape such as \n counts as one: a text of exactly 120 is shown whole, while the 121st becomes
// the ellipsis.
std::string Shown(std::string_view text) {
  std::string out = "\"";
  size_t count = 0;
  for (size_t pos = 0; pos < text.size();) {
    if (count++ == kShownChars) {
      out += "\u2026";
      break;
    }
    // DecodeUtf8 moves `pos` on, so the start is kept to copy an ordinary character's bytes
    // exactly as they stand in the source.
    size_t start = pos;
    char32_t cp = DecodeUtf8(text, pos);
    if (cp == '\n')
      out += "\\n";
    else if (cp == '\t')
      out += "\\t";
    else if (cp == '"')
      out += "\\\"";
    else if (cp == '\\')
      out += "\\\\";
    else if (cp < 0x20)
      out += fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
    else
      out.append(text.substr(start, pos - start));
  }
  return out + "\"";
}

// Gives the dynamic type without its namespace, so engine::Label is shown as Label. __cxa_demangle
// allocates its result with malloc, hence the free; when it fails, the mangled name is used.
std::string KindName(const Component& c) {
  const char* mangled = typeid(c).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

std::string Secs(double s) { return fmt::format("{:g} s", s); }

// The text component of the node itself, if any.
const TextTarget* OwnText(const Node& node) {
  // The first match in component order wins, and a disabled text component counts too.
  for (auto& c : node.Components())
    if (auto* t = dynamic_cast<const TextTarget*>(c.get())) return t;
  return nullptr;
}

// Both TextOf and the dump read texts through here, which is what keeps the content of a password
// field out of checks, messages and logs.
std::string TextOfTarget(const TextTarget& t) {
  if (auto* field = dynamic_cast<const InputField*>(&t);
      field && field->GetContentType() == InputField::ContentType::Password)
    return field->DisplayText();
  return t.GetText();
}

// Searches depth first, the node itself before its children in order. An inactive child is skipped
// with its whole subtree.
const TextTarget* FirstText(const Node& node) {
  if (auto* t = OwnText(node)) return t;
  for (auto& child : node.Children())
    if (child->ActiveSelf())
      if (auto* t = FirstText(*child)) return t;
  return nullptr;
}

// A label that shows an input field's own text scrolls inside the field; its size says nothing.
bool IsFieldText(const Node& node, const Label& label) {
  // The nearest input field above the label decides. Another label under the same field is not the
  // field's text component, so it gives false and is still measured.
  for (const Node* n = node.Parent(); n; n = n->Parent())
    if (auto* field = n->GetComponent<InputField>()) return field->TextComponent() == &label;
  return false;
}

// Looks at the node's own enabled components only; a click handler on an ancestor does not count
// here.
bool TakesTapsItself(const Node& node) {
  for (auto& c : node.Components())
    if (c->Enabled() && dynamic_cast<const IPointerClickHandler*>(c.get())) return true;
  return false;
}

// What the masks above leave of the node; the canvas edge is left to the check, which tells a
// control scrolled out of its list from one placed off the screen.
Rect MaskedRect(const Node& node, Rect r) {
  // The walk starts at the parent, so a mask on the node itself does not clip its own rect. Nested
  // masks add up, since each one cuts what the previous ones left.
  for (const Node* p = node.Parent(); p; p = p->Parent())
    for (auto& c : p->Components())
      if (auto* mask = dynamic_cast<const RectMask*>(c.get()); mask && mask->Enabled()) {
        const Rect m = WorldRect(*p);
        const float pad = mask->Padding();
        // Padding shrinks the mask on all four sides: 100x50 at 0,0 with padding 10 leaves 80x30
        // at 10,10. The clamp stops a padding over half the size from giving a negative extent.
        r = Intersect(r,
                      {m.x + pad, m.y + pad, std::max(0.0f, m.w - 2 * pad), std::max(0.0f, m.h - 2 * pad)});
      }
  return r;
}

std::string RectText(const Rect& r) {
  return fmt::format("{:g},{:g},{:g},{:g}", std::round(r.x), std::round(r.y), std::round(r.w),
                     std::round(r.h));
}

// What the geometry check reads: whether the node takes taps itself, what its masks and the
// canvas leave of it, what a label's text needs at its width, and where a tap at the centre of
// a control lands when something else catches it.
void DumpGeometry(Node& node, const Rect& r, const EventSystem& events, std::string& out) {
  const bool visible = events.IsVisible(node);
  const bool tap = TakesTapsItself(node);
  if (tap) out += " tap";
  const Rect masked = MaskedRect(node, r);
  // The half-pixel tolerance keeps rounding noise from being reported as clipping.
  if (visible && (std::abs(masked.x - r.x) > 0.5f || std::abs(masked.y - r.y) > 0.5f ||
                  std::abs(masked.w - r.w) > 0.5f || std::abs(masked.h - r.h) > 0.5f))
    out += " clip=" + RectText(masked);
  if (auto* label = node.GetComponent<Label>();
      label && !label->GetText().empty() && !IsFieldText(node, *label)) {
    // A wrapping label needs no more than its widest laid-out line: with a preferred width of 300
    // and a layout width of 180, the need is 180. Its height is then asked for at the node's
    // width; a label that does not wrap passes 0 instead.
    const float w =
        label->Wrap() ? std::min(label->PreferredWidth(), label->Layout().width) : label->PreferredWidth();
    out += fmt::format("{} need={:g}x{:g}", label->Wrap() ? " wrap" : "", std::ceil(w),
                       label->PreferredHeight(label->Wrap() ? r.w : 0));
  }
  // Where a tap lands only matters for a visible control that handles clicks itself.
  if (!tap || !visible) return;
  // The probe point is the centre of the part still showing, not of the full rect: a visible part
  // of 100x40 at 10,20 is probed at 60,40.
  const Rect vis = VisibleRect(node);
  const Node* hit = events.Raycast({vis.x + vis.w / 2, vis.y + vis.h / 2});
  // The hit node may be a child of the control, such as its label, so the handler that would
  // receive the tap is looked up from it, click handlers before pointer-down ones. If that handler
  // sits on this node, nothing is printed. Otherwise the path of the hit node is given, or an
  // empty string when the ray hits nothing.
  const Component* there = dynamic_cast<const Component*>(FindHandler<IPointerClickHandler>(hit));
  if (!there) there = dynamic_cast<const Component*>(FindHandler<IPointerDownHandler>(hit));
  if (!hit)
    out += " under=\"\"";
  else if (!there || &there->GetNode() != &node)
    out += " under=" + Shown(hit->Path());
}

// Fields of a dump line are separated by spaces, so a name holding a space or a quote is quoted to
// stay one field.
std::string ShownName(const Node& node) {
  if (node.Name().empty()) return "(unnamed)";
  if (node.Name().find_first_of(" \"") != std::string::npos) return Shown(node.Name());
  return node.Name();
}

void DumpNode(Node& node, int depth, const EventSystem& events, std::string& out) {
  const Rect r = WorldRect(node);
  // Pads an empty string to twice the depth, so a node at depth 3 starts after six spaces.
  out += fmt::format("{:{}}{}", "", depth * 2, ShownName(node));
  for (auto& c : node.Components()) {
    out += ' ';
    out += KindName(*c);
    if (!c->Enabled()) out += "(off)";
  }
  // Only the node's own text is shown; texts of descendants appear on their own lines.
  if (auto* t = OwnText(node)) out += ' ' + Shown(TextOfTarget(*t));
  out += fmt::format(" [{:g},{:g} {:g}x{:g}]", std::round(r.x), std::round(r.y), std::round(r.w),
                     std::round(r.h));
  if (!events.IsVisible(node)) out += " hidden";
  DumpGeometry(node, r, events, out);
  out += '\n';
  for (auto& child : node.Children())
    if (child->ActiveSelf() && !child->IsDestroyPending()) DumpNode(*child, depth + 1, events, out);
}

}  // namespace

// For example, typing five characters into Login/Pass is logged as "type Login/Pass <5
// characters>". The other steps are logged as written.
std::string LoggedSource(const ScriptStep& step) {
  if (step.op != ScriptOp::Type) return step.source;
  const size_t n = CountCodePoints(step.text);
  return fmt::format("type {} <{} character{}>", step.path, n, n == 1 ? "" : "s");
}

// The scene, event system and clock are held by reference and must outlive the driver. The
// renderer may be null, in which case only screenshot steps fail.
UiDriver::UiDriver(Scene& scene, EventSystem& events, Renderer* renderer, const Clock& realClock,
                   UiDriverOptions options)
    : scene_(scene),
      events_(events),
      renderer_(renderer),
      realClock_(realClock),
      options_(std::move(options)) {}

// A node waiting to be destroyed counts as absent, so a step does not act on it and a wait for it
// to go can pass already.
Node* UiDriver::Find(std::string_view path) const {
  Node* n = scene_.Find(path);
  if (n && n->IsDestroyPending()) return nullptr;
  return n;
}

bool UiDriver::IsVisible(const Node& node) const {
  return !node.IsDestroyPending() && node.ActiveInHierarchy() && events_.IsVisible(node);
}

// An empty optional means no text component was found. A component holding an empty text gives "",
// which a check for "" accepts.
std::optional<std::string> UiDriver::TextOf(const Node& node) const {
  if (auto* t = FirstText(node)) return TextOfTarget(*t);
  return std::nullopt;
}

// The scene root is not printed; its active children form the top level at depth 0.
std::string UiDriver::DumpTree() const {
  std::string out;
  Node& root = scene_.Root();
  for (auto& child : root.Children())
    if (child->ActiveSelf() && !child->IsDestroyPending()) DumpNode(*child, 0, events_, out);
  return out;
}

// With the folder "shots", the name "a/b.png" becomes "shots/a/b.png". An absolute name is left
// alone.
std::string UiDriver::ScreenshotPath(const std::string& file) const {
  std::filesystem::path p(file);
  if (p.is_absolute() || options_.screenshotDir.empty()) return p.string();
  return (std::filesystem::path(options_.screenshotDir) / p).string();
}

// Only a missing time-out falls back to the default. An explicit 0 is kept and leaves a waiting
// step a single attempt.
double UiDriver::Timeout() const { return step_.timeout.value_or(options_.defaultTimeout); }

bool UiDriver::TimedOut() const { return realClock_.Now() - startedReal_ >= Timeout(); }

// Resets everything that belongs to one step. Clearing lastReason_ matters: Poll lets a step time
// out only while a reason is set, so a sleep would otherwise inherit the reason of an earlier wait
// and could fail with it.
void UiDriver::Begin(const ScriptStep& step) {
  step_ = step;
  busy_ = true;
  startedReal_ = realClock_.Now();
  sleepUntil_ = scene_.Time() + step.seconds;
  dragStarted_ = false;
  lastReason_.clear();
}

StepResult UiDriver::Poll() {
  if (!busy_) return StepResult::Failed("no step was started");
  StepResult r = Attempt();
  // The attempt comes before the clock is read, so a step whose condition holds on a late poll
  // still passes. A sleep leaves no reason and therefore cannot time out.
  if (r.state == StepResult::State::Running && !lastReason_.empty() && TimedOut())
    r = StepResult::Failed(fmt::format("{} (after {})", lastReason_, Secs(Timeout())));
  if (r.done()) busy_ = false;
  return r;
}

// One try at the step. Waiting steps return Running with lastReason_ saying what is missing.
StepResult UiDriver::Attempt() {
  const std::string& path = step_.path;
  const auto waitFor = [&](std::string why) {
    lastReason_ = std::move(why);
    return StepResult::Running();
  };
  const auto notFound = [&] { return fmt::format("no node at {}", path); };
  const auto hidden = [&] { return fmt::format("{} is not visible", path); };

  switch (step_.op) {
    case ScriptOp::Tap: {
      Node* n = Find(path);
      if (!n) return waitFor(notFound());
      std::string why;
      if (!IsVisible(*n)) return waitFor(hidden());
      // A node that cannot be tapped yet is tried again on the next poll. Once CanTap has agreed,
      // a refusal from Tap itself ends the step.
      if (!events_.CanTap(*n, &why)) return waitFor(fmt::format("cannot tap {}: {}", path, why));
      if (!events_.Tap(*n, &why)) return StepResult::Failed(fmt::format("cannot tap {}: {}", path, why));
      return StepResult::Passed();
    }
    case ScriptOp::Type: {
      Node* n = Find(path);
      if (!n) return waitFor(notFound());
      // A node of the wrong kind fails at once instead of using up the time-out; a missing or
      // hidden one is waited for.
      if (!n->GetComponent<InputField>())
        return StepResult::Failed(fmt::format("{} is not an input field", path));
      if (!IsVisible(*n)) return waitFor(hidden());
      std::string why;
      if (!events_.TypeText(*n, step_.text, &why))
        return waitFor(fmt::format("cannot type into {}: {}", path, why));
      return StepResult::Passed();
    }
    case ScriptOp::Back:
      events_.PressBack();
      return StepResult::Passed();
    case ScriptOp::WaitVisible: {
      Node* n = Find(path);
      if (!n) return waitFor(notFound());
      if (!IsVisible(*n)) return waitFor(hidden());
      return StepResult::Passed();
    }
    // Missing, inactive, hidden and about to be destroyed all count as gone.
    case ScriptOp::WaitGone: {
      Node* n = Find(path);
      if (n && IsVisible(*n)) return waitFor(fmt::format("{} is still visible", path));
      return StepResult::Passed();
    }
    case ScriptOp::WaitText:
    case ScriptOp::CheckText: {
      const bool wait = step_.op == ScriptOp::WaitText;
      // The wait and the check share one path: a miss keeps wait_text running but fails check_text
      // on its first attempt.
      const auto miss = [&](std::string why) {
        return wait ? waitFor(std::move(why)) : StepResult::Failed(why);
      };
      Node* n = Find(path);
      if (!n) return miss(notFound());
      auto text = TextOf(*n);
      if (!text) return miss(fmt::format("{} shows no text", path));
      // The text is fetched before visibility is tested, so that this message can include it.
      if (!IsVisible(*n)) return miss(fmt::format("{} is not visible (its text is {})", path, Shown(*text)));
      if (*text != step_.text)
        return miss(fmt::format("{} shows {}, expected {}", path, Shown(*text), Shown(step_.text)));
      return StepResult::Passed();
    }
    case ScriptOp::CheckVisible: {
      Node* n = Find(path);
      if (!n) return StepResult::Failed(notFound());
      if (!IsVisible(*n)) return StepResult::Failed(hidden());
      return StepResult::Passed();
    }
    case ScriptOp::CheckGone: {
      Node* n = Find(path);
      if (n && IsVisible(*n)) return StepResult::Failed(fmt::format("{} is visible", path));
      return StepResult::Passed();
    }
    case ScriptOp::Screenshot: {
      if (!renderer_) return StepResult::Failed("no renderer to take a screenshot from");
      const std::string file = ScreenshotPath(path);
      std::error_code ec;
      // create_directories returns false when the folder exists already, so success is judged by
      // `ec` and not by the return value.
      if (auto dir = std::filesystem::path(file).parent_path(); !dir.empty())
        std::filesystem::create_directories(dir, ec);
      if (ec)
        return StepResult::Failed(fmt::format("cannot create the folder of {}: {}", file, ec.message()));
      if (!renderer_->SaveScreenshot(file)) return StepResult::Failed(fmt::format("cannot write {}", file));
      Logf("script: screenshot {}", file);
      return StepResult::Passed();
    }
    case ScriptOp::Dump: {
      std::string tree = DumpTree();
      Log("script: dump of the active tree");
      // Logs each node on a line of its own. Every dump line ends in a newline, and stepping past
      // it leaves no empty line at the end.
      for (size_t pos = 0; pos < tree.size();) {
        size_t end = tree.find('\n', pos);
        if (end == std::string::npos) end = tree.size();
        Log("dump: " + tree.substr(pos, end - pos));
        pos = end + 1;
      }
      return StepResult::Passed();
    }
    case ScriptOp::Sleep:
      if (scene_.Time() < sleepUntil_) return StepResult::Running();
      return StepResult::Passed();
    case ScriptOp::Drag: {
      // Once the drag has begun, only the queued input is watched. The node is not looked up
      // again, so it may disappear during the move.
      if (dragStarted_) return events_.SyntheticPending() ? StepResult::Running() : StepResult::Passed();
      Node* n = Find(path);
      if (!n) return waitFor(notFound());
      if (!IsVisible(*n)) return waitFor(hidden());
      std::string why;
      if (!events_.Drag(*n, {step_.dx, step_.dy}, step_.frames, &why))
        return waitFor(fmt::format("cannot drag {}: {}", path, why));
      // Set only after the event system has accepted the drag: a refused one is retried, an
      // accepted one is not started twice.
      dragStarted_ = true;
      return StepResult::Running();
    }
  }
  return StepResult::Failed("unknown step");
}

std::string ReportScriptErrors(const Script& script) {
  if (script.errors.empty()) return {};
  for (auto& e : script.errors) Logf("script: line {}: {}", e.line, e.message);
  return fmt::format("the script has {} bad line{}", script.errors.size(),
                     script.errors.size() == 1 ? "" : "s");
}

ScriptRunner::ScriptRunner(UiDriver& driver, Script script) : driver_(driver), script_(std::move(script)) {}

// `index` counts from 0 and is shown from 1. Without a step, `why` becomes the whole failure text
// and must not be empty, because Passed() takes an empty failure_ for success.
void ScriptRunner::Fail(const ScriptStep* step, size_t index, const std::string& why) {
  failure_ = step ? fmt::format("step {} ({}) failed: {}", index + 1, LoggedSource(*step), why) : why;
  Log("script: " + failure_);
  finished_ = true;
  running_ = false;
}

// A run that has ended keeps its result. The step in progress is named if there is one; between
// steps only `why` is recorded.
void ScriptRunner::Abort(const std::string& why) {
  if (finished_) return;
  if (running_ && next_ < script_.steps.size())
    Fail(&script_.steps[next_], next_, why);
  else
    Fail(nullptr, 0, why);
}

bool ScriptRunner::Poll() {
  if (finished_) return false;
  if (!script_.errors.empty()) {
    Fail(nullptr, 0, ReportScriptErrors(script_));
    return false;
  }
  // Asked in two places: before a step starts, which lets an empty script pass, and after a step
  // passes, so the run ends in the same poll as its last step.
  const auto finishIfDone = [this] {
    if (next_ < script_.steps.size()) return false;
    Logf("script: passed, {} step{}", script_.steps.size(), script_.steps.size() == 1 ? "" : "s");
    finished_ = true;
    return true;
  };
  // A new step is begun and tried in the same call. After it passes, the next one waits for the
  // next Poll, so at most one step completes per call.
  if (!running_) {
    if (finishIfDone()) return false;
    const ScriptStep& step = script_.steps[next_];
    Logf("script: step {} ({})", next_ + 1, LoggedSource(step));
    driver_.Begin(step);
    running_ = true;
  }
  StepResult r = driver_.Poll();
  if (r.state == StepResult::State::Failed) {
    Fail(&script_.steps[next_], next_, r.reason);
    return false;
  }
  if (r.ok()) {
    running_ = false;
    ++next_;
    if (finishIfDone()) return false;
  }
  return true;
}

}  // namespace engine
