/*
 * Turns input events into calls on UI components. Step drains the real queue and adds one
 * synthetic event, Process sorts events by type, and pointer events pass through a raycast whose
 * hit node is the start of an upward search for a handler. Each press keeps a PointerState in
 * pointers_ from down to up, shared by the move and release code. Handlers can destroy components
 * or start further input, so state is looked up again after calling them. Tap, Drag and TypeText
 * first check that the node can be reached, then feed the same Process.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_context.h"

namespace engine {
namespace {

// Pointer ids of programmatic input, apart from the mouse (0) and touches (> 0).
constexpr int64_t kTapPointer = -100;
constexpr int64_t kDragPointer = -101;

// Live systems in creation order; the constructor appends and the destructor erases, so the back
// is what Current returns.
std::vector<EventSystem*>& Live() {
  static std::vector<EventSystem*> live;
  return live;
}

// Casts an interface pointer across to its Component, which gives handlers found through different
// interfaces one pointer type that can be compared and held.
template <class T>
Component* AsComponent(T* t) {
  return t ? dynamic_cast<Component*>(t) : nullptr;
}

template <class T>
T* As(Component* c) {
  return c ? dynamic_cast<T*>(c) : nullptr;
}

// A node without a parent is laid out against the whole canvas.
Rect ParentRectOf(const Node& n) {
  if (n.Parent()) return WorldRect(*n.Parent());
  return {0, 0, UiCanvasSize().x, UiCanvasSize().y};
}

// Appends hit nodes in draw order, a parent before its children and siblings in list order.
// `blocks` is passed by value, so a group's effect reaches its own subtree and not its siblings.
void Collect(const Node& n, const Rect& rect, Vec2 p, bool blocks, std::vector<Node*>& out) {
  for (auto& c : n.Components()) {
    if (!c->Enabled()) continue;
    // A group that ignores its parents drops an inherited false, but its own setting still counts:
    // inherited false, ignoring and blocking gives true.
    if (auto* g = dynamic_cast<CanvasGroup*>(c.get()))
      blocks = (blocks || g->IgnoreParentGroups()) && g->BlocksRaycasts();
  }
  if (blocks && rect.Contains(p)) {
    for (auto& c : n.Components()) {
      auto* g = dynamic_cast<Graphic*>(c.get());
      if (g && c->Enabled() && g->RaycastTarget() && g->RaycastHit(p, rect)) {
        // One matching graphic is enough; the break keeps a node with several graphics from being
        // listed twice.
        out.push_back(const_cast<Node*>(&n));
        break;
      }
    }
  }
  // Masks are tested after the node's own graphics, so they limit the children and not the node
  // itself. Padding 10 on a 100 wide rect leaves 80 in the middle.
  for (auto& c : n.Components()) {
    auto* m = dynamic_cast<RectMask*>(c.get());
    if (!m || !c->Enabled()) continue;
    const float pad = m->Padding();
    const Rect clip{rect.x + pad, rect.y + pad, rect.w - 2 * pad, rect.h - 2 * pad};
    if (!clip.Contains(p)) return;  // nothing below can be hit here
  }
  for (auto& child : n.Children()) {
    if (!child->ActiveSelf() || child->IsDestroyPending()) continue;
    Collect(*child, child->Rect().Resolve(rect), p, blocks, out);
  }
}

// Product of node opacities and group alphas from the node up.
float SeenOpacity(const Node& node) {
  float o = 1;
  for (const Node* n = &node; n; n = n->Parent()) {
    o *= n->Opacity();
    if (auto* g = n->GetComponent<CanvasGroup>(); g && g->Enabled()) o *= g->Alpha();
  }
  return o;
}

}  // namespace

EventSystem::EventSystem(Scene& scene, Node* root, InputQueue* queue)
    : scene_(scene), root_(root ? root : &scene.Root()), queue_(queue) {
  Live().push_back(this);
  // The hook holds only a weak reference: once the destructor resets alive_, the lock fails and
  // the hook does nothing instead of using a dead `this`.
  std::weak_ptr<char> alive = alive_;
  scene.AddPreUpdateHook([alive, this] {
    if (alive.lock()) Step();
  });
}

EventSystem::~EventSystem() {
  alive_.reset();
  std::erase(Live(), this);
}

EventSystem* EventSystem::Current() { return Live().empty() ? nullptr : Live().back(); }

void EventSystem::Step() {
  if (queue_)
    for (auto& e : queue_->Drain()) Process(e);
  if (!synthetic_.empty()) {
    const InputEvent e = synthetic_.front().event;
    // Removed before dispatch, so when the final release runs its handlers the queue is already
    // empty and one of them may start another Drag.
    synthetic_.pop_front();
    Process(e);
  }
}

void EventSystem::ProcessAll(const std::vector<InputEvent>& events) {
  for (auto& e : events) Process(e);
}

void EventSystem::Process(const InputEvent& e) {
  switch (e.type) {
    case InputType::PointerDown:
      // Only button 1 makes presses; moves and wheel events are passed on whatever the button.
      if (e.button == 1) PointerDown(e);
      break;
    case InputType::PointerUp:
      if (e.button == 1) PointerUp(e);
      break;
    case InputType::PointerMove:
      PointerMove(e);
      break;
    case InputType::Wheel:
      Wheel(e);
      break;
    case InputType::Text:
      Text(e);
      break;
    case InputType::Key:
      KeyEvent(e);
      break;
    case InputType::Back:
      BackPressed();
      break;
    case InputType::Pause:
      // Presses in progress are lost with the focus: end them where they are.
      for (auto& id : [this] {
             std::vector<int64_t> ids;
             for (auto& p : pointers_) ids.push_back(p->id);
             return ids;
           }()) {
        // The ids were copied because PointerUp erases from pointers_. Each is looked up again,
        // since a handler of an earlier release may have ended it.
        if (auto* st = FindPointer(id)) PointerUp(InputEvent::Up(st->data.position, id));
      }
      break;
    default:
      break;
  }
}

std::vector<Node*> EventSystem::RaycastAll(Vec2 p) const {
  std::vector<Node*> hits;
  if (!root_->ActiveInHierarchy()) return hits;
  // The root may sit below other nodes, so its rect is resolved against its parent and the groups
  // above it set the starting `blocks` value.
  const Rect rect = root_->Parent() ? root_->Rect().Resolve(ParentRectOf(*root_)) : ParentRectOf(*root_);
  Collect(*root_, rect, p, GroupsBlockRaycasts(*root_), hits);
  // Collect lists in draw order, where the last drawn is on top; reversing puts the topmost first.
  std::reverse(hits.begin(), hits.end());
  return hits;
}

Node* EventSystem::Raycast(Vec2 p) const {
  auto hits = RaycastAll(p);
  return hits.empty() ? nullptr : hits.front();
}

EventSystem::PointerState* EventSystem::FindPointer(int64_t id) {
  for (auto& p : pointers_)
    if (p->id == id) return p.get();
  return nullptr;
}

void EventSystem::PointerDown(const InputEvent& e) {
  // Keeps at most one state per pointer id, which FindPointer relies on.
  if (FindPointer(e.pointerId)) {
    Logf("[UI] pointer {} pressed again without a release; ending the first press", e.pointerId);
    PointerUp(InputEvent::Up(e.position, e.pointerId));
  }
  auto st = std::make_unique<PointerState>();
  st->id = e.pointerId;
  PointerEventData& d = st->data;
  d.pointerId = e.pointerId;
  d.position = d.pressPosition = e.position;
  d.hit = Raycast(e.position);
  d.eligibleForClick = true;

  // Pressing anything but the focused field ends its edit.
  if (InputField* f = Focused(); f && FindHandler<InputField>(d.hit) != f) ClearFocus();

  Component* press = AsComponent(FindHandler<IPointerDownHandler>(d.hit));
  // Without a down handler the click handler owns the press, so that the release can still find
  // its click target.
  if (!press) press = AsComponent(FindHandler<IPointerClickHandler>(d.hit));
  Component* drag = AsComponent(FindHandler<IDragHandler>(d.hit));
  st->press.Set(press);
  st->drag.Set(drag);
  d.pointerPress = press ? &press->GetNode() : nullptr;
  d.pointerDrag = drag ? &drag->GetNode() : nullptr;
  const int64_t id = e.pointerId;
  // Handlers get a copy, so what they change in it does not reach the stored press.
  PointerEventData copy = d;
  // Stored before any handler runs, so handlers that query or release this pointer find it.
  pointers_.push_back(std::move(st));

  if (auto* h = As<IInitializePotentialDragHandler>(drag)) h->OnInitializePotentialDrag(copy);
  // The first handler may have ended the press or destroyed its component, so both are checked
  // again.
  if (auto* h = As<IPointerDownHandler>(FindPointer(id) ? FindPointer(id)->press.Get() : nullptr))
    h->OnPointerDown(copy);
}

void EventSystem::PointerMove(const InputEvent& e) {
  PointerState* st = FindPointer(e.pointerId);
  // Moves without a press are ignored; there is no hover.
  if (!st) return;
  const int64_t id = e.pointerId;
  PointerEventData& d = st->data;
  d.delta = e.position - d.position;
  d.position = e.position;
  d.hit = Raycast(e.position);
  Component* drag = st->drag.Get();
  // Measured straight from the press position, not along the path. With threshold 12, a press at
  // (100, 100) moved to (106, 108) is 10 away and stays a press; at (108, 109) it is about 12.04
  // and becomes a drag.
  if (!d.dragging && drag && (d.position - d.pressPosition).Length() >= dragThreshold_) {
    d.dragging = true;
    Component* press = st->press.Get();
    PointerEventData copy = d;
    if (auto* h = As<IBeginDragHandler>(drag)) h->OnBeginDrag(copy);
    if (press && press != drag) {
      // The press became someone else's drag: its owner is told and released, and no click follows.
      if (auto* n = As<IDragNoticeHandler>(press)) n->OnPressBecameDrag(copy);
      if (auto* u = As<IPointerUpHandler>(press)) u->OnPointerUp(copy);
      if ((st = FindPointer(id))) {
        st->data.eligibleForClick = false;
        st->data.pointerPress = nullptr;
        st->press.Set(nullptr);
      }
    }
    // The handlers above may have released this pointer. If it is still held, the same move goes
    // on to deliver the first OnDrag.
    st = FindPointer(id);
    if (!st) return;
  }
  if (st->data.dragging) {
    if (auto* h = As<IDragHandler>(st->drag.Get())) {
      PointerEventData copy = st->data;
      h->OnDrag(copy);
    }
  }
}

void EventSystem::PointerUp(const InputEvent& e) {
  PointerState* st = FindPointer(e.pointerId);
  if (!st) return;
  const int64_t id = e.pointerId;
  st->data.delta = e.position - st->data.position;
  st->data.position = e.position;
  st->data.hit = Raycast(e.position);
  // Taken out first: handlers may start new presses or taps.
  std::unique_ptr<PointerState> owned;
  for (auto it = pointers_.begin(); it != pointers_.end(); ++it) {
    if ((*it)->id == id) {
      owned = std::move(*it);
      pointers_.erase(it);
      break;
    }
  }
  PointerEventData d = owned->data;
  Component* press = owned->press.Get();
  if (auto* h = As<IPointerUpHandler>(press)) h->OnPointerUp(d);
  Component* clickHere = AsComponent(FindHandler<IPointerClickHandler>(d.hit));
  // OnPointerUp may have destroyed the component; Held then gives null and no click is sent.
  press = owned->press.Get();
  // A click needs the release to find the same component that took the press, though the node
  // under the pointer may differ, such as another child of one button.
  if (press && d.eligibleForClick && clickHere == press)
    if (auto* h = As<IPointerClickHandler>(press)) h->OnPointerClick(d);
  if (d.dragging)
    if (auto* h = As<IEndDragHandler>(owned->drag.Get())) h->OnEndDrag(d);
}

void EventSystem::Wheel(const InputEvent& e) {
  PointerEventData d;
  d.pointerId = e.pointerId;
  d.position = d.pressPosition = e.position;
  d.hit = Raycast(e.position);
  // Only x changes sign: a wheel of (1, 2) gives (-40, 80).
  d.scrollDelta = {-e.wheel.x * kWheelStep, e.wheel.y * kWheelStep};
  if (auto* h = FindHandler<IScrollHandler>(d.hit)) h->OnScroll(d);
}

InputField* EventSystem::Focused() const {
  // The raw pointer is used only while the field's life token is valid, so a destroyed field
  // counts as no focus.
  if (!focused_ || focusedLife_.expired()) return nullptr;
  return focused_;
}

void EventSystem::SetFocus(InputField* field) {
  InputField* old = Focused();
  if (old == field) return;
  // Switched before the old field is told, so code run by its Focus(false) already sees the new
  // focus.
  focused_ = field;
  focusedLife_ = field ? field->Life() : std::weak_ptr<void>();
  if (old) old->Focus(false);
  // Ending the old edit may have moved the focus again; then this field is not started. Going from
  // field to field raises no TextInputStopped.
  if (field && Focused() == field) {
    field->Focus(true);
    TextInputStarted(WorldRect(field->GetNode()));
  } else if (!field) {
    TextInputStopped();
  }
}

void EventSystem::Text(const InputEvent& e) {
  if (InputField* f = Focused()) f->ProcessText(e.text);
}

void EventSystem::KeyEvent(const InputEvent& e) {
  if (InputField* f = Focused()) f->ProcessKey(e.key);
  KeyPressed(e.key);
}

bool EventSystem::IsVisible(const Node& node) const {
  if (!node.ActiveInHierarchy()) return false;
  if (SeenOpacity(node) <= 0.001f) return false;
  return !IsEmpty(VisibleRect(node));
}

bool EventSystem::Check(Node& node, Vec2& at, std::string* reason) const {
  auto fail = [&](std::string why) {
    if (reason) *reason = why;
    return false;
  };
  if (!node.ActiveInHierarchy()) return fail(node.Path() + " is not active");
  if (SeenOpacity(node) <= 0.001f) return fail(node.Path() + " is fully transparent");
  const Rect vis = VisibleRect(node);
  if (IsEmpty(vis)) return fail(node.Path() + " is outside the visible area");
  // The centre of the visible part, not of the node: if a mask shows only x 40 to 100 of a node,
  // the point is at x 70.
  at = Centre(vis);
  return true;
}

bool EventSystem::CanTap(Node& node, std::string* reason) const {
  auto fail = [&](std::string why) {
    if (reason) *reason = why;
    return false;
  };
  Vec2 at;
  if (!Check(node, at, reason)) return false;
  Component* target = AsComponent(FindHandler<IPointerClickHandler>(&node));
  if (!target) target = AsComponent(FindHandler<IPointerDownHandler>(&node));
  if (!target) return fail(node.Path() + " has nothing that takes a tap");
  if (auto* s = dynamic_cast<Selectable*>(target); s && !s->IsInteractable())
    return fail(target->GetNode().Path() + " is not interactable");
  Node* hit = Raycast(at);
  if (!hit) return fail("nothing under " + node.Path() + " catches the pointer");
  Component* there = AsComponent(FindHandler<IPointerClickHandler>(hit));
  if (!there) there = AsComponent(FindHandler<IPointerDownHandler>(hit));
  // Compares handlers, not nodes, so a label on top of its own button does not count as covering
  // it.
  if (there != target) return fail(node.Path() + " is covered by " + hit->Path());
  return true;
}

bool EventSystem::Tap(Node& node, std::string* reason) {
  std::string why;
  // Uses a local reason so the refusal is logged even when the caller passes no string.
  if (!CanTap(node, &why)) {
    Logf("[UI] tap refused: {}", why);
    if (reason) *reason = why;
    return false;
  }
  Vec2 at;
  Check(node, at, nullptr);
  Process(InputEvent::Down(at, kTapPointer));
  Process(InputEvent::Up(at, kTapPointer));
  return true;
}

bool EventSystem::Drag(Node& node, Vec2 delta, int frames, std::string* reason) {
  if (!synthetic_.empty() || FindPointer(kDragPointer)) {
    if (reason) *reason = "another drag is still running";
    return false;
  }
  Vec2 at;
  if (!Check(node, at, reason)) return false;
  // At least one move is sent, and the division below never sees zero.
  frames = std::max(1, frames);
  Process(InputEvent::Down(at, kDragPointer));
  // Positions are counted from the start point, so rounding does not add up. A delta of 90 in 3
  // frames gives 30, 60 and 90, then the release at 90.
  for (int i = 1; i <= frames; ++i)
    synthetic_.push_back(
        {InputEvent::Move(at + delta * (static_cast<float>(i) / frames), true, kDragPointer)});
  synthetic_.push_back({InputEvent::Up(at + delta, kDragPointer)});
  return true;
}

bool EventSystem::TypeText(Node& node, std::string_view text, std::string* reason) {
  auto fail = [&](std::string why) {
    if (reason) *reason = why;
    Logf("[UI] typing refused: {}", why);
    return false;
  };
  auto* field = node.GetComponent<InputField>();
  if (!field) return fail(node.Path() + " is not an input field");
  if (!IsVisible(node)) return fail(node.Path() + " is not visible");
  if (!field->IsInteractable()) return fail(node.Path() + " is not interactable");
  if (field->ReadOnly()) return fail(node.Path() + " is read-only");
  SetFocus(field);
  // SetFocus can end with another field focused, and the text would go there.
  if (Focused() != field) return fail(node.Path() + " did not take the focus");
  Process(InputEvent::TextTyped(std::string(text)));
  return true;
}

void EventSystem::PressKey(Key key) { Process(InputEvent::KeyPressed(key)); }

void EventSystem::PressBack() { Process(InputEvent::Of(InputType::Back)); }

}  // namespace engine
