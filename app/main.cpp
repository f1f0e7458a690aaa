// The Lumora client. Until the screens arrive it checks in with the back end and reports the answer.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/config.h"
#include "core/redact.h"
#include "core/server.h"
#include "core/storage.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/credentials.h"
#include "engine/platform/http.h"
#include "engine/platform/preferences.h"

using namespace lumora;

int main(int argc, char** argv) {
  std::vector<std::string> errors;
  AppConfig config = AppConfig::Load(argc, argv, &errors);
  engine::SetLogFilter([](std::string_view line) { return RedactSecrets(line); });
  if (!config.logFile.empty()) engine::SetLogFile(config.logFile);
  for (auto& e : errors) engine::Log("[LOG][CONFIG] " + e);
  if (!errors.empty()) return 2;

  std::error_code ec;
  std::filesystem::create_directories(config.dataDir, ec);
  if (ec) engine::Log("[LOG][CONFIG] cannot create the data directory " + config.dataDir + ": " + ec.message());
  ::chmod(config.dataDir.c_str(), 0700);

  engine::RealClock clock(config.timeScale);
  auto prefs = engine::OpenSqlitePreferences(config.dataDir + "/prefs.sqlite");
  auto credentials = engine::OpenCredentialStore(config.dataDir);
  Storage::Install(prefs.get(), credentials.get(), &clock);

  engine::HttpClientOptions httpOptions;
  httpOptions.caBundlePath = config.caBundle;
  auto http = engine::MakeCurlHttpClient(httpOptions);

  engine::Scene scene(clock);
  scene.AddPreUpdateHook([&] { http->Pump(); });
  auto& serverNode = scene.Root().CreateChild("Server");
  serverNode.AddComponent<Server>(*http, Server::Urls{config.mainUrl, config.backupUrl, config.debugMainUrl,
                                                       config.backupDebugMainUrl});

  int exitCode = -1;
  DataMap data;
  data.Set("client_version", LUMORA_CLIENT_VERSION);
  Server::MakeRequest(
      RequestType::GET,
      Server::RequestData(
          RequestType::GET, OpCode::init_connection, std::move(data),
          [&](OpCode, Server::Reply response) {
            engine::Log("[LOG][APP] init_connection answered: " + (response ? Dump(*response) : "null"));
            exitCode = 0;
          },
          [&](OpCode, const Json& error) {
            engine::Log("[LOG][APP] init_connection refused: " + Dump(error));
            exitCode = 1;
          },
          [&](OpCode) {
            engine::Log("[LOG][APP] the back end is unreachable");
            exitCode = 1;
          }));

  using namespace std::chrono;
  while (exitCode < 0) {
    auto frameStart = steady_clock::now();
    scene.Frame();
    std::this_thread::sleep_until(frameStart + microseconds(16'667));
  }
  prefs->Flush();
  Storage::Uninstall();
  return exitCode;
}
