#pragma once
#include "engine/core/component.h"
#include "plays/plays_holder.h"

namespace lumora {

// Owns the scene's shared holders (all plays, my plays, categories) and publishes them in
// HomeHooks while it lives, so a scene restart starts from empty holders.
class PlaysData : public engine::Component {
 public:
  PlaysHolder allPlays{"AllPlays"};
  PlaysHolder myPlays{"MyPlays"};
  CategoriesHolder categories;

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace lumora
