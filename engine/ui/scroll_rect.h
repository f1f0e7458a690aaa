#pragma once
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_context.h"

namespace engine {

enum class ScrollMovementType { Unrestricted, Elastic, Clamped };

// A view that moves its content child by drags and the wheel, with inertia and an elastic
// return past the edges. Positions are the content's anchoredPosition (canvas px, y down).
// normalizedPosition: x 0 shows the left edge, 1 the right; y 1 shows the top, 0 the bottom.
// In a layout group a vertical view asks for its content's preferred height, with a minimum of
// 0: it is as tall as what it holds until the group runs short, then it shrinks and scrolls.
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  Event<Vec2> onValueChanged;  // normalizedPosition after a move or a size change

  // The moving child (nodes are owned by the tree; the content must be a descendant).
  Node* Content() const { return content_.Get(); }
  void SetContent(Node* content) { content_ = NodeRef(content); }
  // The visible area (this node when unset).
  Node* Viewport() const { return viewport_.Get(); }
  void SetViewport(Node* viewport) { viewport_ = NodeRef(viewport); }

  bool Horizontal() const { return horizontal_; }
  void SetHorizontal(bool v) { horizontal_ = v; }
  bool Vertical() const { return vertical_; }
  void SetVertical(bool v) { vertical_ = v; }
  ScrollMovementType MovementType() const { return movementType_; }
  void SetMovementType(ScrollMovementType t) { movementType_ = t; }
  // Seconds the elastic return takes (roughly).
  float Elasticity() const { return elasticity_; }
  void SetElasticity(float e) { elasticity_ = e; }
  bool Inertia() const { return inertia_; }
  void SetInertia(bool v) { inertia_ = v; }
  // Fraction of the velocity kept after one second of gliding.
  float DecelerationRate() const { return decelerationRate_; }
  void SetDecelerationRate(float r) { decelerationRate_ = r; }
  float ScrollSensitivity() const { return scrollSensitivity_; }
  void SetScrollSensitivity(float s) { scrollSensitivity_ = s; }

  Vec2 Velocity() const { return velocity_; }
  void SetVelocity(Vec2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {}; }
  bool IsDragging() const { return dragging_; }

  Vec2 NormalizedPosition();
  void SetNormalizedPosition(Vec2 p);
  float HorizontalNormalizedPosition();
  void SetHorizontalNormalizedPosition(float v);
  float VerticalNormalizedPosition();
  void SetVerticalNormalizedPosition(float v);

  // Content rect and view rect on the canvas (content at least as large as the view).
  Rect ViewBounds() const;
  Rect ContentBounds() const;

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  Vec2 CalculateOffset(Vec2 delta) const;
  void SetContentPosition(Vec2 p);
  void EnsureLayout();
  void SetNormalizedAxis(int axis, float value);
  float NormalizedAxis(int axis);

  NodeRef content_;
  NodeRef viewport_;
  bool horizontal_ = true;
  bool vertical_ = true;
  ScrollMovementType movementType_ = ScrollMovementType::Elastic;
  float elasticity_ = 0.1f;
  bool inertia_ = true;
  float decelerationRate_ = 0.135f;
  float scrollSensitivity_ = 1;
  Vec2 velocity_;
  bool dragging_ = false;
  bool scrolling_ = false;
  int64_t dragPointer_ = 0;
  Vec2 pointerStart_;
  Vec2 contentStart_;
  Vec2 prevPosition_;
  Rect prevView_, prevContent_;
  bool havePrev_ = false;
};

}  // namespace engine
