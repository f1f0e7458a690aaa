#include "plays/plays_data.h"

#include "plays/home_hooks.h"

namespace lumora {

void PlaysData::Awake() {
  auto& hooks = HomeHooks::Get();
  hooks.allPlays = &allPlays;
  hooks.myPlays = &myPlays;
  hooks.categories = &categories;
}

void PlaysData::OnDestroy() {
  auto& hooks = HomeHooks::Get();
  if (hooks.allPlays == &allPlays) hooks.allPlays = nullptr;
  if (hooks.myPlays == &myPlays) hooks.myPlays = nullptr;
  if (hooks.categories == &categories) hooks.categories = nullptr;
}

}  // namespace lumora
