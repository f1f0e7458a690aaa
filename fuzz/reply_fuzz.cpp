// Feeds arbitrary reply bodies through the envelope and side-effect handling.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/banner_controller.h"
#include "core/server.h"
#include "core/storage.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

using namespace lumora;

namespace {

// Send drops the callback, so a request sent through here never completes. Ids start at 1.
class NullHttp : public engine::HttpClient {
 public:
  engine::HttpRequestId Send(engine::HttpRequest, std::function<void(engine::HttpResponse)>) override {
    return ++n;
  }
  void Cancel(engine::HttpRequestId) override {}
  void Pump() override {}
  size_t InFlight() const override { return 0; }
  engine::HttpRequestId n = 0;
};

// Members are destroyed in reverse order, so the scene and its Server go before the HTTP client,
// stores and clock they were given. Keep scene declared below those.
struct World {
  World() {
    engine::SetLogToStderr(false);
    Storage::Install(prefs.get(), creds.get(), &clock);
    server = &scene.Root().CreateChild("Server").AddComponent<Server>(http, Server::Urls{"a", "b", "c", "d"});
    BannerController::Instance().RegisterPopup([](const BannerPopupData&) {});
  }
  engine::ManualClock clock;
  std::unique_ptr<engine::Preferences> prefs = engine::MakeMemoryPreferences();
  std::unique_ptr<engine::CredentialStore> creds = engine::MakeMemoryCredentialStore();
  NullHttp http;
  engine::Scene scene{clock};
  Server* server = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (size == 0) return 0;
  auto props = std::make_shared<Server::RequestProps>();
  // The first byte serves twice: modulo 90 it picks the op code, and its high bit makes the reply
  // a failure. 0x85 (133) gives op code 43 with status 500, 0x05 gives op code 5 with status 200.
  props->data.opCode = static_cast<OpCode>(data[0] % 90);
  props->data.OnSuccessCallback = [](OpCode, Server::Reply r) {
    // A reply handed to the success callback must be a JSON object when there is one; the trap
    // turns anything else into a crash the fuzzer reports.
    if (r && !r->is_object()) __builtin_trap();
  };
  props->data.OnErrorCallback = [](OpCode, const Json&) {};
  props->data.OnTimeoutCallback = [](OpCode) {};
  engine::HttpResponse response;
  response.ok = (data[0] & 0x80) == 0;
  response.status = response.ok ? 200 : 500;
  response.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  world.server->usingBackupSever = true;  // a failure reports a time-out instead of retrying
  world.server->HandleOutcome(props, response);
  return 0;
}
