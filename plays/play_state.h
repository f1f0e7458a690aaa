#pragma once
#include <cstdint>
#include <string>

#include "core/protocol/json.h"

namespace lumora {

class PlaysHolder;

// The shown play as the info reply (and a registration) left it: what the page's view and its
// flows read. The info request owns it; the flows keep a pointer for the page's lifetime.
struct PlayState {
  std::string playId, ID;
  Json curData = Json::object();
  bool isDonation = false, isMultyRegister = false;
  std::string needTeam, command_title, command_creator_user_id;
  std::string share_title, share_description;
  int64_t needCoins = 0;
  std::string discontAdLink;
  bool isInstaPlay = false;
  Json instaList = Json::array();
  double progress_max = 0;
  std::string progress_currency;
  bool showProgressBar = true;
  // The lists the play is kept in (the catalogue and the user's plays); either may be null.
  PlaysHolder* AllPlays = nullptr;
  PlaysHolder* MyPlays = nullptr;

  bool IsTeamPlay() const { return needTeam == "1"; }
};

// The prefix of a team play's share title.
inline constexpr const char* kTeamPrefix = "Код команды";
inline std::string TeamShareTitle(const std::string& code, const std::string& title) {
  return std::string(kTeamPrefix) + ": \"" + code + "\". " + title;
}

}  // namespace lumora
