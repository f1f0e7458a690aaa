/*
 * Shows one of several nodes and reports changes through each unit's events. No current id is
 * stored: a unit counts as active when its node is, so ActiveStateId also reflects nodes switched
 * from elsewhere.
 */
#include "ui/state_machine.h"

#include "engine/core/node.h"

namespace lumora {

void StateUnit::Show() {
  if (node) node->SetActive(true);
  OnShow();
}

void StateUnit::Hide() {
  // OnHide fires only on a real change, whereas Show fires OnShow even for a unit already active.
  if (!node || !node->ActiveSelf()) return;
  node->SetActive(false);
  OnHide();
}

StateUnit& StateMachine::AddState(std::string stateId, engine::Node& node) {
  units.push_back(StateUnit{std::move(stateId), &node, {}, {}});
  // The reference points into the vector; another AddState may move the units and leave it
  // dangling.
  return units.back();
}

StateUnit* StateMachine::Find(std::string_view stateId) {
  for (auto& u : units)
    if (u.stateId == stateId) return &u;
  return nullptr;
}

void StateMachine::ActivateState(std::string_view stateId) {
  // Hide first so that an OnShow handler sees the final picture.
  for (auto& u : units)
    if (u.stateId != stateId) u.Hide();
  for (auto& u : units)
    if (u.stateId == stateId) u.Show();
}

void StateMachine::ActivateFirstState() {
  for (size_t i = 1; i < units.size(); ++i) units[i].Hide();
  if (!units.empty()) units[0].Show();
}

std::string StateMachine::ActiveStateId() const {
  for (auto& u : units)
    if (u.node && u.node->ActiveSelf()) return u.stateId;
  return "";
}

}  // namespace lumora
