#pragma once
#include "engine/core/component.h"

namespace engine {

// Groups a subtree: its alpha multiplies everything drawn below; interactable false makes every
// Selectable below non-interactable; blocksRaycasts false lets the pointer pass through.
class CanvasGroup : public Component {
 public:
  float Alpha() const { return alpha_; }
  void SetAlpha(float a) { alpha_ = Clamp01(a); }
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool v) { interactable_ = v; }
  bool BlocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool v) { blocksRaycasts_ = v; }
  // Stops the walk up: groups above this one do not apply to its subtree.
  bool IgnoreParentGroups() const { return ignoreParentGroups_; }
  void SetIgnoreParentGroups(bool v) { ignoreParentGroups_ = v; }

 private:
  float alpha_ = 1;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParentGroups_ = false;
};

// Clips drawing and hit testing of its children to its node's rect.
class RectMask : public Component {
 public:
  // Extra room inside (positive) or outside (negative) the rect.
  float Padding() const { return padding_; }
  void SetPadding(float p) { padding_ = p; }

 private:
  float padding_ = 0;
};

// Whether the groups above `node` (its own included) let its Selectables be used / let the
// pointer hit it.
bool GroupsAllowInteraction(const Node& node);
bool GroupsBlockRaycasts(const Node& node);

}  // namespace engine
