// Start-up: the version check and the remote configuration.
#include "devserver/ops.h"
#include "devserver/validate.h"

namespace lumora::devserver {
namespace {

// The lowest client version allowed to run.
constexpr std::string_view kMinimumVersion = "1.0";

// The start-up check sends client_version; the silent sign-in sends no data at all.
OpResult InitConnection(OpContext& ctx) {
  if (ctx.Has("client_version") && !IsVersion(ctx.Value("client_version")))
    return OpResult::Bad("client_version: not a version such as 1.0");
  Json r = Json::object();
  if (!ctx.settings.serverAddress.empty()) r["server_address"] = ctx.settings.serverAddress;
  r["version"] = kMinimumVersion;
  r["hide_ad"] = "0";
  r["nas"] = "1";
  return OpResult::Ok(std::move(r));
}

OpResult GetConfig(OpContext&) {
  // One priority per advert network, as decimal text.
  return OpResult::Ok(Json{{"ad_priority", Json{{"g", "1"}, {"u", "2"}}}});
}

}  // namespace

void RegisterConnectionArea(Registry& registry) {
  registry.AddOp(OpCode::init_connection, Access::Anyone, InitConnection);
  registry.AddOp(OpCode::get_config, Access::Anyone, GetConfig);
}

}  // namespace lumora::devserver
