#pragma once
#include "engine/ui/selectable.h"
#include "engine/ui/ui_context.h"

namespace engine {

// A value between min and max set by pressing or dragging along the node's width.
// The fill node is stretched from the left to the value; the handle node is moved to it.
class Slider : public Selectable,
               public IPointerDownHandler,
               public IInitializePotentialDragHandler,
               public IBeginDragHandler,
               public IDragHandler,
               public IEndDragHandler {
 public:
  Event<float> onValueChanged;

  float MinValue() const { return min_; }
  void SetMinValue(float v);
  float MaxValue() const { return max_; }
  void SetMaxValue(float v);
  bool WholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool v);
  float Value() const { return value_; }
  void SetValue(float v);  // clamped (and rounded for whole numbers); raises onValueChanged when it changes
  void SetValueWithoutNotify(float v);
  float NormalizedValue() const;
  void SetNormalizedValue(float t);

  Node* FillRect() const { return fill_.Get(); }
  void SetFillRect(Node* n);
  Node* HandleRect() const { return handle_.Get(); }
  void SetHandleRect(Node* n);

  void OnPointerDown(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData&) override {}
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData&) override {}

 private:
  void Set(float v, bool notify);
  void FromPointer(Vec2 p);
  void UpdateVisuals();

  float min_ = 0, max_ = 1, value_ = 0;
  bool wholeNumbers_ = false;
  NodeRef fill_;
  NodeRef handle_;
};

}  // namespace engine
