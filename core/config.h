#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumora {

// Build-time settings and run options. Sources, later ones winning: built-in defaults, the
// configuration file (--config FILE or LUMORA_CONFIG), environment variables, command-line flags.
struct AppConfig {
  std::string mainUrl = "http://127.0.0.1:8080/backend/";
  std::string backupUrl = "http://127.0.0.1:8081/backend/";
  std::string debugMainUrl = "http://127.0.0.1:8080/backend/";
  std::string backupDebugMainUrl = "http://127.0.0.1:8081/backend/";
  std::string dataDir;  // default: $XDG_DATA_HOME/lumora or ~/.local/share/lumora
  std::string logFile;
  std::string storePackageId = "org.lumora.client";
  std::string pushAppId = "lumora-local";
  std::string advertUnitId = "lumora-local-rewarded";
  std::string deepLinkDomain = "lumora.local";
  std::string caBundle;        // empty: the system's
  double requestTimeout = 30;  // seconds a back-end request may take in all
  double mediaTimeout = 120;   // the same for pictures, video and forms with files
  std::string downloadsUrl = "https://lumora.local/download";  // where a link opened on a desktop leads
  std::string logoUrl = "https://lumora.local/logo.png";       // the picture of shared links
  std::string openLink;                                        // a link the app was opened with
  std::string firstRunPrompts =
      "auto";  // tutorial hints and the push question: auto (off under a script), 1, 0
  bool headless = false;
  std::string script;         // UI-driver script
  std::string screenshotDir;  // relative screenshot names of a script go here; empty: the current directory
  double scriptTimeout = 10;  // real seconds a script's wait step allows when it names none
  double timeScale = 1.0;
  bool exitAfterInit = false;
  int windowWidth = 405;  // --window-size WxH (window pixels; the canvas stays 720x1280)
  int windowHeight = 720;
  int maxFps = 60;            // frame cap (also with vsync, for drivers that ignore it)
  std::string assetsDir;      // empty: found beside the executable or in the source tree
  bool inspector = false;     // record the network and open the inspector at start
  std::string harFile;        // --har FILE: the run's transfers as an HTTP Archive
  bool inspectorTap = false;  // five taps on the top panel's title open the inspector
  bool showHelp = false;      // --help: print the flags with their defaults and exit
  bool showVersion = false;   // --version: print the version and exit

  // --register-url-scheme: make this executable the desktop's handler of the app's links, exit.
  bool registerUrlScheme = false;

  // Errors (unknown flag, bad value) are returned; the config keeps its defaults for them.
  static AppConfig Load(int argc, const char* const* argv, std::vector<std::string>* errors);
  // The keys the file and the environment understand, with their environment names.
  static const std::vector<std::pair<std::string, std::string>>& Keys();
  bool Set(const std::string& key, const std::string& value);
  // The value of a key as the file would spell it ("" for an empty text).
  std::string Get(const std::string& key) const;
  // Every flag with its environment name and its default, for --help.
  static std::string HelpText();
};

std::string DefaultDataDir();

}  // namespace lumora
