// The Lumora client: settings, logging and the stores, then the frame loop.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "app/app_loop.h"
#include "core/config.h"
#include "core/net_recorder.h"
#include "core/redact.h"
#include "core/server.h"
#include "core/storage.h"
#include "engagement/link_handover.h"
#include "engagement/url_scheme.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/platform/credentials.h"
#include "engine/platform/http.h"
#include "engine/platform/preferences.h"

using namespace lumora;

// Settles the short runs first: version, help and a delivered link return 0, a link the running
// app did not take returns 1, bad settings return 2. Version and help win even when the settings
// have errors. Only after that are the data directory, the stores, the recorder and the HTTP
// client set up for RunApp, whose code becomes the exit code.
int main(int argc, char** argv) {
  std::vector<std::string> errors;
  AppConfig config = AppConfig::Load(argc, argv, &errors);
  if (config.showVersion || config.showHelp) {
    if (config.showVersion) std::printf("lumora %s\n", LUMORA_CLIENT_VERSION);
    if (config.showHelp) std::fputs(AppConfig::HelpText().c_str(), stdout);
    return 0;
  }
  // Set before the first log line, so the settings errors logged below pass through the filter
  // too.
  engine::SetLogFilter([](std::string_view line) { return RedactSecrets(line); });
  if (!config.logFile.empty() && !engine::SetLogFile(config.logFile))
    engine::Log("[LOG][CONFIG] cannot open the log file " + config.logFile);
  for (auto& e : errors) engine::Log("[LOG][CONFIG] " + e);
  if (!errors.empty()) return 2;

  if (config.registerUrlScheme) {
    std::error_code exeError;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", exeError);
    std::string report;
    // The data directory is registered as an absolute path, since a relative one would depend on
    // the working directory of a later start.
    const int rc = exeError ? 1
                            : urlscheme::Register(
                                  exe.string(), std::filesystem::absolute(config.dataDir).string(), &report);
    if (exeError) report = "cannot find this executable: " + exeError.message() + "\n";
    std::fputs(report.c_str(), rc == 0 ? stdout : stderr);
    return rc;
  }
  // A link for an app that already runs on this data directory is that app's to open.
  if (!config.openLink.empty()) {
    std::string why;
    switch (handover::Send(config.dataDir, config.openLink, &why)) {
      case handover::SendResult::Delivered:
        engine::Log("[LOG][DEEPLINK] the link went to the running app");
        return 0;
      case handover::SendResult::Failed:
        engine::Log("[LOG][DEEPLINK][ERROR] the running app did not take the link: " + why);
        std::fputs("lumora: the running app did not take the link\n", stderr);
        return 1;
      // No running app: this process starts normally, with the link still in config.openLink.
      case handover::SendResult::NoApp:
        break;
    }
  }

  std::error_code ec;
  // An existing directory is not an error. A failure is logged and the start goes on.
  std::filesystem::create_directories(config.dataDir, ec);
  if (ec)
    engine::Log("[LOG][CONFIG] cannot create the data directory " + config.dataDir + ": " + ec.message());
  ::chmod(config.dataDir.c_str(), 0700);

  // Session values read the wall clock through Storage; the scene's own clock is scaled.
  engine::RealClock storageClock;
  // Storage receives raw pointers to both stores, so these owners must stay alive until
  // Storage::Uninstall.
  auto prefs = engine::OpenSqlitePreferences(config.dataDir + "/prefs.sqlite");
  auto credentials = engine::OpenCredentialStore(config.dataDir, Storage::kCredentialsSchema);
  Storage::Install(prefs.get(), credentials.get(), &storageClock);

  // Before the HTTP service, so it outlives every transfer it hears of.
  NetRecorder recorder;
  NetRecorder::Install(&recorder);
  // The recorder is installed in every run but made active only when the inspector or a HAR file
  // asks for it.
  if (config.inspector || !config.harFile.empty()) NetRecorder::SetActive(&recorder);
  std::unique_ptr<HarFile> har;
  if (!config.harFile.empty())
    har = std::make_unique<HarFile>(config.harFile, recorder, LUMORA_CLIENT_VERSION);

  engine::HttpClientOptions httpOptions;
  httpOptions.caBundlePath = config.caBundle;
  // The settings are in seconds and the client takes milliseconds, so 30 becomes 30000. The media
  // time-out is the client's default, while Server keeps its own for requests.
  httpOptions.defaultTimeoutMs = static_cast<long>(config.mediaTimeout * 1000);
  Server::requestTimeoutMs = static_cast<long>(config.requestTimeout * 1000);
  auto http = engine::MakeCurlHttpClient(httpOptions);

  const int exitCode = RunApp(config, *http);
  har.reset();  // the last write
  http.reset();

  // Flushed once the client is gone and before Storage lets go of the store, so values set up to
  // the end of the run are included.
  prefs->Flush();
  Storage::Uninstall();
  return exitCode;
}
