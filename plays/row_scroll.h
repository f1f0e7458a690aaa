#pragma once
#include "engine/ui/scroll_rect.h"

namespace lumora {

// A horizontal row inside a vertical list: a drag that starts mostly vertical goes to the list
// above, so the catalogue scrolls from anywhere on a card. With a stride set, the row comes to
// rest on a card's edge (or its end), never with a card cut in half.
class RowScroll : public engine::ScrollRect {
 public:
  float stride = 0;  // a card and the gap after it; 0: no snapping
  // How far the row has scrolled from its start, and the most it can.
  float Offset() const;
  float MaxOffset() const;
  bool Snapping() const { return snapping_; }

  void OnInitializePotentialDrag(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

 protected:
  void Update() override;

 private:
  engine::ScrollRect* Outer() const;
  bool snapping_ = false;
  float flingVelocity_ = 0;
  engine::ScrollRect* routed_ = nullptr;
  std::weak_ptr<void> routedLife_;
};

}  // namespace lumora
