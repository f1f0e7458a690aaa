#pragma once
#include "engine/ui/scroll_rect.h"

namespace lumora {

// A horizontal row inside a vertical list: a drag that starts mostly vertical goes to the list
// above, so the catalogue scrolls from anywhere on a card.
class RowScroll : public engine::ScrollRect {
 public:
  void OnInitializePotentialDrag(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

 private:
  engine::ScrollRect* Outer() const;
  engine::ScrollRect* routed_ = nullptr;
  std::weak_ptr<void> routedLife_;
};

}  // namespace lumora
