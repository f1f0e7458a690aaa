/*
 * Fetches the notifications reply, copies its wheel keys into AppData and then has the current
 * mini wheel check them, so the refresh reads values already stored.
 */
#include "plays/wheel_notice.h"

#include "core/app_data.h"
#include "core/server.h"
#include "plays/mini_wheel_control.h"

namespace lumora {

void ApplyWheelNotice(const Json& reply) {
  if (auto id = TextFormAt(reply, "show_wheel_id")) AppData::SetWheelId(*id);
  // A missing key leaves the stored flag as it was, while any present text other than "1" stores
  // false.
  if (auto locked = TextFormAt(reply, "lock_wheel")) AppData::SetisWheeLocked(*locked == "1");
  if (auto popup = TextFormAt(reply, "popup_wheel")) AppData::SetisWheelPopup(*popup == "1");
}

WheelNoticeRequest::WheelNoticeRequest() { needPreloder = false; }

void WheelNoticeRequest::OnEnable() {
  OnServerRespond = [](const ServerRespond& r) {
    if (r.opCode != OpCode::get_notifications || !r.data) return;
    ApplyWheelNotice(*r.data);
    if (auto* mini = MiniWheelControl::Current()) mini->CheckWheel();
  };
}

void WheelNoticeRequest::Send() {
  if (!Server::IsUserLogined()) return;
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_notifications);
  MakeRequest();
}

}  // namespace lumora
