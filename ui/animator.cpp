/*
 * Plays named states: a trigger plays at once, the name is recorded and announced, and "show" and
 * "hide" also tween the node.
 */
#include "ui/animator.h"

#include "engine/core/node.h"

namespace lumora {

void Animator::SetBool(std::string_view name, bool value) { bools_[std::string(name)] = value; }

bool Animator::GetBool(std::string_view name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::SetTrigger(std::string_view name) { Play(name); }

// Nothing to undo: a trigger is spent as soon as it plays.
void Animator::ResetTrigger(std::string_view) {}

void Animator::Play(std::string_view state) {
  state_ = std::string(state);
  OnStatePlayed(state_);
  auto& node = GetNode();
  // Taken once, before a slide first shifts the node; read later, a half-finished slide would pass
  // for the resting place.
  if (!haveRest_) {
    restPos_ = node.Rect().anchoredPosition;
    haveRest_ = true;
  }
  if (!IsActiveAndEnabled()) return;  // a tween needs an active node
  CancelInvokes();
  if (state_ == "show") {
    node.SetOpacity(0);
    if (slideDistance != 0) {
      float side = GetBool("isNext") ? 1.0f : -1.0f;
      node.Rect().anchoredPosition = restPos_ + engine::Vec2{side * slideDistance, 0};
      node.MarkLayoutDirty();
      MoveTo(node, restPos_, duration);
    }
    FadeTo(node, 1, duration);
  } else if (state_ == "hide") {
    FadeTo(node, 0, duration);
  }
}

}  // namespace lumora
