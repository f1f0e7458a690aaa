#pragma once
#include <functional>
#include <string>

#include "core/user_data.h"
#include "engine/core/component.h"

namespace lumora {

// Shows the balance in a label; the scene calls UpdateCoins whenever the balance is to be shown afresh.
class UserCoinsUI : public engine::Component {
 public:
  std::function<void(const std::string&)> SetLabelText;
  void UpdateCoins() {
    auto coins = UserData::UserBalance();
    if (coins && SetLabelText) SetLabelText(std::to_string(*coins));
  }
};

}  // namespace lumora
