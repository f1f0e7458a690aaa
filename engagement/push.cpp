/*
 * Asks once whether notifications may be shown, keeps the answer in the preferences and reports
 * this device's subscriber id to the back end. StartPush starts the service and obtains the
 * answer; a yes registers a handler in a process-wide list. SentSubscriberID runs that list, and
 * each handler sends the subscription only if a user is signed in.
 */
#include "engagement/push.h"

#include "core/info_popup_data.h"
#include "core/protocol/op_code.h"
#include "core/server.h"
#include "core/storage.h"
#include "engine/core/log.h"
#include "engine/platform/md5.h"
#include "engine/platform/preferences.h"
#include "ui/info_popup.h"

namespace lumora {

// A non-empty id is what marks the service as initialized; after an empty one StartPush calls this
// again.
void LocalPushService::Initialize(const std::string& appId) {
  appId_ = appId;
  engine::Log("[LOG][PUSH] started with application id " + appId);
}

// No stored value means not asked yet; 1 is a grant and any other number counts as a refusal.
LocalPushService::Permission LocalPushService::StoredPermission() const {
  auto v = Storage::Prefs().GetInt(kPermissionKey);
  if (!v) return Permission::Unknown;
  return *v == 1 ? Permission::Granted : Permission::Denied;
}

void LocalPushService::RequestPermission(const std::function<void(std::function<void(bool)> reply)>& ask,
                                         const std::function<void(bool granted)>& answered) {
  if (auto stored = StoredPermission(); stored != Permission::Unknown) {
    answered(stored == Permission::Granted);
    return;
  }
  // The reply may come after this method has returned, so answered is captured by value. The
  // answer is stored and flushed before the caller hears it.
  ask([answered](bool granted) {
    Storage::Prefs().SetInt(kPermissionKey, granted ? 1 : 0);
    Storage::Prefs().Flush();
    engine::Log(std::string("[LOG][PUSH] permission ") + (granted ? "granted" : "denied"));
    answered(granted);
  });
}

std::string LocalPushService::SubscriberId() {
  std::string id = Storage::Prefs().GetString(kSubscriberKey).value_or("");
  if (!id.empty()) return id;
  static constexpr char kHex[] = "0123456789abcdef";
  // Two hex digits a byte, high half first: 0xa7 becomes "a7", and 16 bytes make 32 characters.
  for (unsigned char b : engine::SecureRandomBytes(16)) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  // An empty id is not stored, so the next call tries again.
  if (id.empty()) return id;
  Storage::Prefs().SetString(kSubscriberKey, id);
  Storage::Prefs().Flush();
  return id;
}

RemotePushNotificationController::RemotePushNotificationController() {
  opCode = OpCode::subscribe_to_push;
  requestType = RequestType::POST;
  needPreloder = false;
}

void RemotePushNotificationController::SentSubscriberID() {
  // Loops over a copy, since a handler that adds to or clears the list would invalidate the
  // iteration.
  auto handlers = SentSubscriberIDAction;
  for (auto& h : handlers)
    if (h) h();
}

void RemotePushNotificationController::StartPush() {
  if (!service) return;
  if (!service->Initialized()) service->Initialize(appId);
  // Only the question is held back by askNow; a stored answer goes on.
  if (service->StoredPermission() == LocalPushService::Permission::Unknown && !askNow) return;
  auto ask = [](std::function<void(bool)> reply) {
    InfoPopup::Show(InfoPopupData(
        "Уведомления", "Разрешить Lumora присылать уведомления о новых розыгрышах и их итогах?", 0,
        "Разрешить", "Не сейчас", "", [reply] { reply(true); }, [reply] { reply(false); }, true, true));
  };
  service->RequestPermission(ask, Guard([this](bool granted) {
                               // Without registered_ a second StartPush would add another handler
                               // and the subscription would be sent twice.
                               if (!granted || registered_) return;
                               registered_ = true;
                               SentSubscriberIDAction.push_back(Guard([this] { SendSubscription(); }));
                               // A user signed in already hears of it now; others once they have signed in.
                               if (Server::IsUserLogined()) SendSubscription();
                             }));
}

void RemotePushNotificationController::SendSubscription() {
  if (!service || !Server::IsUserLogined()) return;
  const std::string id = service->SubscriberId();
  if (id.empty()) return;
  SetRequestTypeAndResetData(RequestType::POST, OpCode::subscribe_to_push);
  AddData("app_id", service->AppId());
  AddData("subscriber_id", id);
  MakeRequest();
}

void RemotePushNotificationController::OnDestroy() {
  // Handlers of a destroyed scene would be dead guards: drop them all with it.
  SentSubscriberIDAction.clear();
  BaseRequest::OnDestroy();
}

}  // namespace lumora
