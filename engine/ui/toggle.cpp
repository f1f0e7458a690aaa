/*
 * Switches toggles on and off and keeps the members of a group exclusive. Clicks, setters and
 * group calls all end in Toggle::Set, which consults the group, updates the check mark and then
 * raises the event. Toggle and group point at each other without owning, so whichever dies first
 * clears the other's pointer.
 */
#include "engine/ui/toggle.h"

#include <algorithm>

#include "engine/core/node.h"

namespace engine {

Toggle::~Toggle() {
  if (group_) group_->UnregisterToggle(*this);
}

void Toggle::SetGroup(ToggleGroup* group) {
  if (group == group_) return;
  if (group_) group_->UnregisterToggle(*this);
  group_ = group;
  if (!group_) return;
  group_->RegisterToggle(*this);
  // A toggle that joins while on wins: the ones already on go off.
  if (isOn_ && IsActiveAndEnabled()) group_->NotifyToggleOn(*this);
}

void Toggle::SetCheckmark(Node* node) {
  graphic_ = NodeRef(node);
  ShowGraphic();
}

void Toggle::ShowGraphic() {
  if (Node* n = graphic_.Get()) n->SetActive(isOn_);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) return;
  isOn_ = on;
  // isOn_ already holds the new value, so AnyTogglesOn sees only the other toggles. With none of
  // them on, a forbidden switch-off puts isOn_ back to true, and the last test raises no event
  // because isOn_ differs from on.
  if (group_ && group_->IsActiveAndEnabled() && IsActiveAndEnabled()) {
    // The last toggle on in a group that forbids switching off stays on.
    if (isOn_ || (!group_->AnyTogglesOn() && !group_->AllowSwitchOff())) {
      isOn_ = true;
      group_->NotifyToggleOn(*this, notify);
    }
  }
  ShowGraphic();
  if (notify && isOn_ == on) onValueChanged(isOn_);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  ShowGraphic();
  if (group_ && isOn_) group_->NotifyToggleOn(*this, true);
}

void Toggle::OnDisable() { Selectable::OnDisable(); }

void Toggle::OnDestroy() {
  if (group_) group_->UnregisterToggle(*this);
  group_ = nullptr;
}

ToggleGroup::~ToggleGroup() {
  for (auto* t : toggles_) t->group_ = nullptr;
}

void ToggleGroup::RegisterToggle(Toggle& t) {
  if (std::find(toggles_.begin(), toggles_.end(), &t) == toggles_.end()) toggles_.push_back(&t);
}

void ToggleGroup::UnregisterToggle(Toggle& t) { std::erase(toggles_, &t); }

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool notify) {
  // Set raises events whose handlers may change toggles_, which would invalidate the iterators;
  // hence the copy.
  auto copy = toggles_;
  for (auto* t : copy) {
    if (t == &toggle || !t->IsOn()) continue;
    if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) continue;  // left meanwhile
    t->Set(false, notify);
  }
}

bool ToggleGroup::AnyTogglesOn() const { return FirstActiveToggle() != nullptr; }

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> on;
  for (auto* t : toggles_)
    if (t->IsOn() && t->IsActiveAndEnabled()) on.push_back(t);
  return on;
}

Toggle* ToggleGroup::FirstActiveToggle() const {
  for (auto* t : toggles_)
    if (t->IsOn() && t->IsActiveAndEnabled()) return t;
  return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  const bool old = allowSwitchOff_;
  // Without this, Set would turn the last toggle straight back on; the old setting returns after
  // the loop.
  allowSwitchOff_ = true;
  auto copy = toggles_;
  for (auto* t : copy)
    if (std::find(toggles_.begin(), toggles_.end(), t) != toggles_.end()) t->Set(false, notify);
  allowSwitchOff_ = old;
}

void ToggleGroup::EnsureValidState() {
  std::vector<Toggle*> live;
  for (auto* t : toggles_)
    if (t->IsActiveAndEnabled()) live.push_back(t);
  if (!allowSwitchOff_ && !AnyTogglesOn() && !live.empty()) live.front()->SetIsOn(true);
  auto on = ActiveToggles();
  // The first active toggle stays on, so the group accepts the others going off: with A, B and C
  // on, only A remains.
  for (size_t i = 1; i < on.size(); ++i) on[i]->SetIsOnWithoutNotify(false);
}

}  // namespace engine
