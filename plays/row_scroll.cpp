#include "plays/row_scroll.h"

#include <cmath>

#include "engine/core/node.h"

namespace lumora {

engine::ScrollRect* RowScroll::Outer() const {
  engine::Node* parent = GetNode().Parent();
  return parent ? parent->GetComponentInParent<engine::ScrollRect>() : nullptr;
}

void RowScroll::OnInitializePotentialDrag(engine::PointerEventData& e) {
  ScrollRect::OnInitializePotentialDrag(e);
  if (auto* outer = Outer()) outer->OnInitializePotentialDrag(e);
}

void RowScroll::OnBeginDrag(engine::PointerEventData& e) {
  routed_ = nullptr;
  const engine::Vec2 d = e.position - e.pressPosition;
  if (std::fabs(d.y) > std::fabs(d.x)) {
    if (auto* outer = Outer()) {
      routed_ = outer;
      routedLife_ = outer->Life();
      outer->OnBeginDrag(e);
      return;
    }
  }
  ScrollRect::OnBeginDrag(e);
}

void RowScroll::OnDrag(engine::PointerEventData& e) {
  if (routed_) {
    if (!routedLife_.expired()) routed_->OnDrag(e);
    return;
  }
  ScrollRect::OnDrag(e);
}

void RowScroll::OnEndDrag(engine::PointerEventData& e) {
  if (routed_) {
    if (!routedLife_.expired()) routed_->OnEndDrag(e);
    routed_ = nullptr;
    return;
  }
  ScrollRect::OnEndDrag(e);
}

}  // namespace lumora
