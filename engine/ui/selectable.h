#pragma once
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace engine {

// Base of the widgets a user acts on. Interactable when its own flag is on, it is active and
// enabled, and no CanvasGroup above forbids it.
class Selectable : public Component {
 public:
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool v);
  bool IsInteractable() const;

  // The graphic that shows the pressed and disabled looks (the node's own Graphic by default).
  Graphic* TargetGraphic() const;
  void SetTargetGraphic(Graphic* g);
  bool IsPressed() const { return pressed_; }

 protected:
  void SetPressed(bool p);
  void UpdateLook();
  void OnEnable() override { UpdateLook(); }
  void OnDisable() override;

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  Graphic* target_ = nullptr;
  std::weak_ptr<void> targetLife_;
  bool targetSet_ = false;
};

// A press target. onClick fires on a release over the same button, unless the press turned
// into a drag of a parent scroll view (then onBeginDrag fires and no click follows).
class Button : public Selectable,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler,
               public IDragNoticeHandler {
 public:
  Event<> onPress;
  Event<> onRelease;
  Event<> onClick;
  Event<> onBeginDrag;

  // What a tap does, for code that clicks without a pointer (keeps the interactable rule).
  void Press();

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerClick(PointerEventData& e) override;
  void OnPressBecameDrag(PointerEventData& e) override;
};

}  // namespace engine
