#pragma once
#include "engine/core/component.h"
#include "plays/plays_holder.h"

namespace lumora {

// Owns the scene's shared holders (all plays, my plays, categories) on the scene's services
// node, so a scene restart starts from empty holders.
class PlaysData : public engine::Component {
 public:
  PlaysHolder allPlays{"AllPlays"};
  PlaysHolder myPlays{"MyPlays"};
  CategoriesHolder categories;

  // The holders of the scene that holds `node` (null when the scene has none).
  static PlaysData* Of(const engine::Node& node);
};

// The scene's holder of all plays, or of the user's own plays; null without a PlaysData.
PlaysHolder* AllPlaysHolder(const engine::Component& from);
PlaysHolder* MyPlaysHolder(const engine::Component& from);

}  // namespace lumora
