#pragma once
#include "core/protocol/json.h"
#include "engine/core/component.h"

namespace lumora {

// Offers the daily reward that a status reply says is waiting (`available_reward`): one popup
// at a time, for a user who completed sign-up; its button takes the reward (`take_reward`
// through the reward request, which announces the coins).
class DailyRewardOffer : public engine::Component {
 public:
  std::string CoinsPopupImage;  // the coins picture of coin notices

  void Check(const Json& statusReply);
  bool Waiting() const { return waiting_; }

 private:
  void Take();
  bool waiting_ = false;
};

}  // namespace lumora
