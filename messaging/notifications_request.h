#pragma once
#include <functional>
#include <string>

#include "core/base_request.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

namespace lumora {

// The wheel keys of a notifications reply: "show_wheel_id" is kept when it came; a missing
// "lock_wheel" or "popup_wheel" means "0".
void ApplyWheelFlags(const Json& reply);

// The notifications poll: every requestDelay seconds it asks for the unread counts and the flags
// (daily reward, rate-us, wheel, live stream, plays to reload) and shows what they say.
class NotificationsRequest : public BaseRequest {
 public:
  static constexpr const char* kAmountKey = "plPrefsAmountOfNewMessages";

  NotificationsRequest();

  double requestDelay = 60;
  bool autoStart = false;  // the poll starts with the scene
  engine::Label* NewsCounterText = nullptr;
  engine::Label* TopPanelCounterText = nullptr;
  engine::Node* NewsBadge = nullptr;
  engine::Node* TopPanelBadge = nullptr;
  engine::Node* BottomPanelBadge = nullptr;
  std::string CoinsPopupImage;
  engine::Event<> OnNewMessage;
  engine::Event<> OnStream, OnNoStream;
  engine::Event<std::string> OnOpenStream;
  // What the poll leaves to other screens (scene content).
  std::function<void()> checkWheel;
  std::function<void()> checkLiveStream;
  std::function<void()> refreshPremium;
  std::function<bool()> playPageActive;
  std::function<std::string()> shownPlayId;
  std::function<void(const std::string& playId)> reloadPlay;

  std::string currentStreamId;
  bool testReloadPlay = false;
  bool popupRequared = false;

  static int64_t CachedAmount();
  static void SetCachedAmount(int64_t amount);

  // Starts or restarts the poll: the first check after a second, then every requestDelay.
  void StartGetMesages();
  void StopGetMessages();
  void TryCheck();
  void OnGetReward();
  void OpenStream();
  bool Polling() const { return pollTask_ != 0; }
  bool Waiting() const { return waiting_; }

  void ServerUnreacheble(OpCode op) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override {
    if (autoStart) StartGetMesages();
  }

 private:
  engine::Routine Poll();
  void Respond(const ServerRespond& r);
  void HandleNotifications(const Json& reply);
  void Settled();

  engine::TaskId pollTask_ = 0;
  bool waiting_ = false;  // a check is in flight (with its retries): the next tick does not stack one
};

}  // namespace lumora
