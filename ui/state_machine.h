#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class Node;
}

namespace lumora {

// One state of a StateMachine: an object shown while the state is active.
struct StateUnit {
  std::string stateId;
  engine::Node* node = nullptr;
  engine::Event<> OnShow;
  engine::Event<> OnHide;

  void Show();
  void Hide();  // only an active unit is deactivated (and reports it)
};

class StateMachine : public engine::Component {
 public:
  std::vector<StateUnit> units;

  StateUnit& AddState(std::string stateId, engine::Node& node);
  StateUnit* Find(std::string_view stateId);
  // Shows the unit with that id and hides every other; an unknown id hides them all.
  void ActivateState(std::string_view stateId);
  void ActivateFirstState();
  // The id of the first active unit, "" when none is.
  std::string ActiveStateId() const;
};

}  // namespace lumora
