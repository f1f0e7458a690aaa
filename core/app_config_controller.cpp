/*
 * Requests the remote configuration and logs how the two advertising priorities in the reply
 * compare. The reply arrives through the handler set in OnEnable, so the component has to be
 * enabled by then.
 */
#include "core/app_config_controller.h"

#include "engine/core/log.h"

namespace lumora {

void AppConfigController::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

void AppConfigController::Init() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_config);
  MakeRequest();
}

void AppConfigController::Respond(const ServerRespond& r) {
  if (r.opCode != OpCode::get_config || !r.data) return;
  const Json* priority = Find(*r.data, "ad_priority");
  if (!priority) return;
  if (!priority->is_object()) {
    engine::Log("[LOG][CONFIG] ad_priority is not an object");
    return;
  }
  // One priority per network, decimal text: g for the first network, u for the second.
  auto read = [&](std::string_view key) -> std::optional<int64_t> {
    auto text = AsTextAt(*priority, key);
    // A missing key and text that is no integer both give nullopt.
    return text ? ParseInt64(*text) : std::nullopt;
  };
  auto g = read("g");
  auto u = read("u");
  if (!g || !u) {
    engine::Logf("[LOG][CONFIG] ad_priority unreadable: {}", Dump(*priority));
    return;
  }
  // With g 3 and u 5 this logs "3<5 is True"; equal values log False.
  engine::Logf("[LOG][CONFIG] {}<{} is {}", *g, *u, *g < *u ? "True" : "False");
}

}  // namespace lumora
