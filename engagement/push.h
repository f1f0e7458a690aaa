#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/base_request.h"

namespace lumora {

// The app's own push layer: started with the configured application id; the user is asked once
// whether notifications may be shown, and the answer is kept.
class LocalPushService {
 public:
  enum class Permission { Unknown, Granted, Denied };
  static constexpr const char* kPermissionKey = "push_permission";  // 1 granted, 0 denied, absent: not asked
  static constexpr const char* kSubscriberKey = "push_subscriber_id";

  void Initialize(const std::string& appId);
  bool Initialized() const { return !appId_.empty(); }
  const std::string& AppId() const { return appId_; }
  Permission StoredPermission() const;
  // Asks with `ask` only when no answer is stored; `answered` hears the (stored or new) answer.
  void RequestPermission(const std::function<void(std::function<void(bool)> reply)>& ask,
                         const std::function<void(bool granted)>& answered);
  // This device's subscriber id, made once.
  std::string SubscriberId();

 private:
  std::string appId_;
};

class RemotePushNotificationController : public BaseRequest {
 public:
  RemotePushNotificationController();

  LocalPushService* service = nullptr;
  std::string appId;
  bool askNow = true;  // false: the question waits (scripted runs); a stored answer still counts

  // Process-wide; runs the registered handlers.
  static void SentSubscriberID();
  static inline std::vector<std::function<void()>> SentSubscriberIDAction;

  void StartPush();
  // Reports this device's subscription to the back end.
  void SendSubscription();

 protected:
  void OnDestroy() override;

 private:
  bool registered_ = false;
};

}  // namespace lumora
