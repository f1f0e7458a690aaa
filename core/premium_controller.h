#pragma once
#include <cstdint>
#include <functional>

#include "core/base_request.h"
#include "engine/core/event.h"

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

  // Until the first status reply, the premium flag that the sign-in reply carried.
  bool IsPremium() const;
  bool IsFreeRegs() const { return isFreeRegs; }

  // Views the scene sets; any may be null.
  engine::Node* IsPremiunBlock = nullptr;
  engine::Node* IsNotPremiumBlock = nullptr;
  engine::Node* IsSkipAdsBlock = nullptr;
  std::function<void(bool isPremium)> frame;  // the user's photo frame
  engine::TextTarget* premiumUntilText = nullptr;
  engine::TextTarget* freeRegsText = nullptr;
  // Every reply to the status request (get_notifications), after the status is read.
  engine::Event<const Json&> OnStatusReply;

  void GetPremiumUntil();
  void CallMigration();
  // Whether the stored cart holds a service.
  static bool IsDigitalGood();

 protected:
  void OnEnable() override;

 private:
  void Respond(const ServerRespond& respond);
  void ReadStatus(const Json& reply);
  bool isPremium = false;
  bool isFreeRegs = false;
  bool statusKnown_ = false;
};

}  // namespace lumora
