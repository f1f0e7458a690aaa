#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/json.h"

namespace lumora {

// One play (prize draw) as the home page reply lists it. Shared by reference: pages that hold a
// record see later changes of `allow_register`.
struct PlayStruct {
  std::string plays_id;
  std::string plays_title;
  std::string plays_description;
  std::vector<std::string> plays_image;
  std::string plays_rules;
  std::string category_id;
  std::string finished;
  std::string winner;
  std::string partner_id;
  std::string finish_time = "0";
  std::string command_title;
  std::string start_time = "0";
  std::string allow_register = "1";
  bool highlight = false;

  // Reads one entry of `plays` or `my_plays`; nullopt (the missing key logged) when a required
  // key is absent or has the wrong kind.
  static std::optional<PlayStruct> FromJson(const Json& entry);
};

using PlayPtr = std::shared_ptr<PlayStruct>;

struct CategoryStruct {
  std::string id;
  std::string title;
  std::string highlight;
};

}  // namespace lumora
