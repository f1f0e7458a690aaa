#pragma once
#include <string>

#include "core/config.h"

namespace engine {
class HttpClient;
}

namespace lumora {

// Brings up the window (or the headless renderer), builds the scene and runs the frame loop
// until the scene quits, the window closes, a signal arrives or the --script run ends.
// Returns the process exit code: the script's verdict when one runs, else the scene's.
int RunApp(AppConfig& config, engine::HttpClient& http);

// The assets folder: the configured one, else the first `assets` found beside or above the
// executable, else the source tree's.
std::string FindAssetsDir(const AppConfig& config);

}  // namespace lumora
