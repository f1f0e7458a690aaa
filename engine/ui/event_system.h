#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/render/input.h"

namespace engine {

class Node;
class Scene;
class InputField;

// What a pointer handler is told.
struct PointerEventData {
  int64_t pointerId = 0;
  Vec2 position;                 // canvas px, now
  Vec2 pressPosition;            // where the press began
  Vec2 delta;                    // since the previous event of this pointer
  Vec2 scrollDelta;              // wheel: canvas px, y > 0 moves the content down (shows what is above)
  Node* hit = nullptr;           // topmost raycast target under the pointer now
  Node* pointerPress = nullptr;  // node of the component that took the press
  Node* pointerDrag = nullptr;   // node of the component that takes drags
  bool dragging = false;
  bool eligibleForClick = false;
};

// Pointer handlers. The event system sends each event to the nearest enabled component up the
// hierarchy (from the node under the pointer) that implements the interface.
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
// Sent at the press to the component that would take a drag (a scroll view stops its glide).
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& e) = 0;
};
// Told that its press turned into a drag of someone else (a parent scroll view): no click follows.
class IDragNoticeHandler {
 public:
  virtual ~IDragNoticeHandler() = default;
  virtual void OnPressBecameDrag(PointerEventData& e) = 0;
};

// One per scene: routes engine input to the UI tree under `root`. Pointer events go through a
// hit test (the topmost active raycast target in draw order, honouring canvas groups and masks);
// text and editing keys go to the focused InputField; the back key raises BackPressed.
class EventSystem {
 public:
  // With a queue, the system drains it in a pre-update hook (register it first, so input is the
  // first thing a frame does); without one, call Process yourself. Synthetic drags advance in
  // that hook too, so the scene must outlive nothing: the hook is dropped with this object.
  explicit EventSystem(Scene& scene, Node* root = nullptr, InputQueue* queue = nullptr);
  ~EventSystem();
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  // The most recently created live event system (widgets use it for focus and the clipboard).
  static EventSystem* Current();

  Node& Root() const { return *root_; }
  Scene& GetScene() const { return scene_; }

  // Dispatches one input event now.
  void Process(const InputEvent& e);
  void ProcessAll(const std::vector<InputEvent>& events);

  // Hit testing: the topmost raycast target at p (null: nothing), and every one, topmost first.
  Node* Raycast(Vec2 p) const;
  std::vector<Node*> RaycastAll(Vec2 p) const;

  // Pointer movement (canvas px) before a press becomes a drag.
  // Canvas px one wheel step moves a scroll view (before its sensitivity).
  static constexpr float kWheelStep = 40;

  float DragThreshold() const { return dragThreshold_; }
  void SetDragThreshold(float px) { dragThreshold_ = px; }
  bool AnyPointerDown() const { return !pointers_.empty(); }

  // Keyboard focus.
  InputField* Focused() const;
  void SetFocus(InputField* field);  // null clears; the previous field ends its edit
  void ClearFocus() { SetFocus(nullptr); }

  Event<> BackPressed;
  // Every key press, after a focused field had it (tools bind shortcuts such as F12 here).
  Event<Key> KeyPressed;
  // Text entry should start (show the keyboard / input method near the rect) or stop.
  Event<Rect> TextInputStarted;
  Event<> TextInputStopped;
  // Clipboard hooks (the app binds SDL's clipboard); unset: paste does nothing, copy is dropped.
  std::function<std::string()> getClipboard;
  std::function<void(const std::string&)> setClipboard;

  // Programmatic input for the UI driver and tests, through the same hit test as real input.
  // Tap: press and release at the centre of the node's visible part. Refused (false, reason set)
  // when the node is inactive, hidden by masks, covered by something else, has no click handler,
  // or its handler is not interactable.
  bool Tap(Node& node, std::string* reason = nullptr);
  // Whether Tap would succeed; nothing is sent.
  bool CanTap(Node& node, std::string* reason = nullptr) const;
  // Press at the node's centre now, then move by delta in `frames` equal steps, one a frame, and
  // release the frame after (the pre-update hook sends them). False (reason set) when the
  // centre is not visible or another synthetic drag runs.
  bool Drag(Node& node, Vec2 delta, int frames, std::string* reason = nullptr);
  bool SyntheticPending() const { return !synthetic_.empty(); }
  // Focuses the field (when visible and interactable) and types the text into it.
  bool TypeText(Node& inputField, std::string_view text, std::string* reason = nullptr);
  void PressKey(Key key);
  void PressBack();

  // Whether the node can be seen: active, not faded out, inside its masks and on the canvas.
  bool IsVisible(const Node& node) const;

  // One frame's worth of queued input and synthetic steps (the pre-update hook calls it).
  void Step();

 private:
  // A component kept across events; it may be destroyed in between, so it is checked first.
  struct Held {
    Component* c = nullptr;
    std::weak_ptr<void> life;
    Component* Get() const { return c && !life.expired() ? c : nullptr; }
    void Set(Component* x) {
      c = x;
      life = x ? x->Life() : std::weak_ptr<void>();
    }
  };
  struct PointerState {
    int64_t id = 0;
    PointerEventData data;
    Held press, drag;
  };
  struct SyntheticStep {
    InputEvent event;
  };
  PointerState* FindPointer(int64_t id);
  void PointerDown(const InputEvent& e);
  void PointerMove(const InputEvent& e);
  void PointerUp(const InputEvent& e);
  void Wheel(const InputEvent& e);
  void Text(const InputEvent& e);
  void KeyEvent(const InputEvent& e);
  bool Check(Node& node, Vec2& at, std::string* reason) const;

  Scene& scene_;
  Node* root_;
  InputQueue* queue_;
  float dragThreshold_ = 12;
  std::vector<std::unique_ptr<PointerState>> pointers_;
  std::deque<SyntheticStep> synthetic_;
  std::weak_ptr<void> focusedLife_;
  InputField* focused_ = nullptr;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

// Nearest enabled, active component from `node` up to the root that implements T (null: none).
template <class T>
T* FindHandler(const Node* node) {
  for (const Node* n = node; n; n = n->Parent())
    for (auto& c : n->Components())
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsActiveAndEnabled()) return t;
  return nullptr;
}

}  // namespace engine
