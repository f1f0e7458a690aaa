#pragma once
#include "core/base_request.h"
#include "core/protocol/json.h"

namespace lumora {

// The wheel keys of a notifications reply, each optional: "show_wheel_id" is stored as the wheel
// id, "lock_wheel" and "popup_wheel" as whether they are "1".
void ApplyWheelNotice(const Json& reply);

// Asks for the notifications once and keeps their wheel keys, then refreshes the mini wheel.
// The scene sends it after each home page load while no notifications poll runs in the app.
class WheelNoticeRequest : public BaseRequest {
 public:
  WheelNoticeRequest();
  // Only while someone is signed in (the operation needs a session).
  void Send();

 protected:
  void OnEnable() override;
};

}  // namespace lumora
