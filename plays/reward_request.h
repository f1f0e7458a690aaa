#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace lumora {

// Takes a reward the back end offers and announces the coins credited (`take_reward`).
// Anyone asks for it through GetReward; the enabled component does the sending.
class RewardRequest : public BaseRequest {
 public:
  RewardRequest();
  ~RewardRequest() override;

  // Process-wide: the enabled component's send action, and what runs after the popup.
  static inline std::function<void()> GetRewardAction;
  static inline std::function<void()> CallBack;

  // The coins picture shown in the popup (the hub's coin-notice picture).
  std::string CoinsPopupImage;

  static void GetReward(std::function<void()> callback);
  void ShowPopup(int64_t reward);
  void OnGetReward();
  void Respond(const Json& reply);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Send();
  static inline RewardRequest* registered_ = nullptr;
  engine::ScopedConnection provided_;  // this scene's takeReward link
};

// "Вам начислена награда: {0} {1}." with the reward and the coin word agreeing with it.
std::string RewardText(int64_t reward);

}  // namespace lumora
