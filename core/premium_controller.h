#pragma once
#include <cstdint>
#include <functional>

#include "core/base_request.h"

namespace engine {
class Node;
class TextTarget;
}  // namespace engine

namespace lumora {

// The user's premium status, free registrations and reward amounts.
class PremiumController : public BaseRequest {
 public:
  PremiumController();
  ~PremiumController() override;

  static PremiumController* Get() { return instance; }
  static inline PremiumController* instance = nullptr;
  static inline int32_t RewardForFriend = 0;
  static inline int32_t DailyReward = 0;

  bool IsPremium() const { return isPremium; }
  bool IsFreeRegs() const { return isFreeRegs; }

  // Views the scene sets; any may be null.
  engine::Node* IsPremiunBlock = nullptr;
  engine::Node* IsNotPremiumBlock = nullptr;
  engine::Node* IsSkipAdsBlock = nullptr;
  std::function<void(bool isPremium)> frame;  // the user's photo frame
  engine::TextTarget* premiumUntilText = nullptr;
  engine::TextTarget* freeRegsText = nullptr;

  void GetPremiumUntil();
  void CallMigration();
  // Whether the stored cart holds a service.
  static bool IsDigitalGood();

 protected:
  void OnEnable() override;

 private:
  void Respond(const ServerRespond& respond);
  bool isPremium = false;
  bool isFreeRegs = false;
};

}  // namespace lumora
