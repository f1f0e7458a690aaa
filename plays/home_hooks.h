#pragma once
#include <functional>
#include <string>

#include "core/protocol/json.h"

namespace engine {
class Node;
}

namespace lumora {

class PlaysHolder;
class CategoriesHolder;

// Where other subsystems plug into the home page and read its shared holders. The scene sets
// the hooks; an unset hook does nothing. Process-wide, main thread only; the scene's home part
// sets the holder pointers and clears them when the scene goes.
struct HomeHooks {
  // The advert cell of the catalogue is built; attach the advert card to it (the ad entry holds
  // `video`, `link` and `description`).
  std::function<void(engine::Node& cell, const Json& ad)> decorateAdCell;
  // The mini wheel refreshes its state after each home page load.
  std::function<void()> checkWheel;
  // The first home page load asks whether a play link waits, and then opens it.
  std::function<bool()> needOpenPlay;
  std::function<void()> playOpen;
  // A story group was tapped (the story viewer opens on it).
  std::function<void(const std::string& groupId)> openStoryGroup;
  // The partner page opens the list of a partner's plays.
  std::function<void(const std::string& partnerId)> showPartnerPlays;

  // The shared holders: all plays, the user's own plays, the categories. Null before the scene.
  PlaysHolder* allPlays = nullptr;
  PlaysHolder* myPlays = nullptr;
  CategoriesHolder* categories = nullptr;

  static HomeHooks& Get() {
    static HomeHooks hooks;
    return hooks;
  }
};

}  // namespace lumora
