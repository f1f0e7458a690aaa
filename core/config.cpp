/*
 * Builds the app's settings from several sources laid over one another. Load starts from the
 * built-in defaults, collects the flags without applying them, then passes the file's entries, the
 * environment and finally the flags through Set, so a later source overwrites an earlier one. Set
 * turns text into a typed field and Get turns the field back into text, while the table in Keys
 * links setting names to environment variables and drives the help listing. A rejected entry is
 * reported as a message and loading goes on, leaving the field as the earlier sources had it.
 */
#include "core/config.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace lumora {
namespace {

// Cuts spaces, tabs and carriage returns from both ends, so a file with CRLF line ends reads the
// same as one with LF. Blank text returns early because the length below needs a real first and
// last position.
std::string Trim(std::string s) {
  auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Exact, case-sensitive match. Other text counts as false and is not reported as an error, so
// "TRUE" switches a setting off.
bool ParseBool(const std::string& v) { return v == "1" || v == "true" || v == "yes" || v == "on"; }

// A positive finite number, the whole text.
bool ParsePositive(const std::string& value, double& out) {
  char* end = nullptr;
  double v = std::strtod(value.c_str(), &end);
  // An end pointer still at the start means no number was read, and a leftover character rejects
  // text such as "30s". Writing !(v > 0) instead of v <= 0 also turns away NaN, and the finite
  // check catches "inf" and overflow such as "1e999".
  if (end == value.c_str() || *end || !(v > 0) || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Both bounds are inclusive and the whole text must be digits with an optional minus: "60fps"
// stops at the f and fails, and a number too large for int fails through ec. The output is written
// only on success, so callers keep their old value.
bool ParseInt(const std::string& value, int lo, int hi, int& out) {
  int v = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  if (ec != std::errc() || end != value.data() + value.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

// The order here is the order of the help listing and of applying the environment. A new setting
// needs a row here and a branch in both Set and Get; an on/off setting that may stand without a
// value also belongs in isBoolFlag in Load.
const std::vector<std::pair<std::string, std::string>>& AppConfig::Keys() {
  static const std::vector<std::pair<std::string, std::string>> keys = {
      {"main-url", "LUMORA_MAIN_URL"},
      {"backup-url", "LUMORA_BACKUP_URL"},
      {"debug-main-url", "LUMORA_DEBUG_MAIN_URL"},
      {"backup-debug-main-url", "LUMORA_BACKUP_DEBUG_MAIN_URL"},
      {"data-dir", "LUMORA_DATA_DIR"},
      {"log", "LUMORA_LOG"},
      {"store-package-id", "LUMORA_STORE_PACKAGE_ID"},
      {"push-app-id", "LUMORA_PUSH_APP_ID"},
      {"advert-unit-id", "LUMORA_ADVERT_UNIT_ID"},
      {"deep-link-domain", "LUMORA_DEEP_LINK_DOMAIN"},
      {"downloads-url", "LUMORA_DOWNLOADS_URL"},
      {"logo-url", "LUMORA_LOGO_URL"},
      {"open-link", "LUMORA_OPEN_LINK"},
      {"first-run-prompts", "LUMORA_FIRST_RUN_PROMPTS"},
      {"ca-bundle", "LUMORA_CA_BUNDLE"},
      {"request-timeout", "LUMORA_REQUEST_TIMEOUT"},
      {"media-timeout", "LUMORA_MEDIA_TIMEOUT"},
      {"headless", "LUMORA_HEADLESS"},
      {"script", "LUMORA_SCRIPT"},
      {"time-scale", "LUMORA_TIME_SCALE"},
      {"exit-after-init", "LUMORA_EXIT_AFTER_INIT"},
      {"screenshot-dir", "LUMORA_SCREENSHOT_DIR"},
      {"script-timeout", "LUMORA_SCRIPT_TIMEOUT"},
      {"window-size", "LUMORA_WINDOW_SIZE"},
      {"max-fps", "LUMORA_MAX_FPS"},
      {"assets-dir", "LUMORA_ASSETS_DIR"},
      {"inspector", "LUMORA_INSPECTOR"},
      {"har", "LUMORA_HAR"},
      {"inspector-tap", "LUMORA_INSPECTOR_TAP"},
  };
  return keys;
}

// Returns false for an unknown key or a refused value, and the field then keeps what it had. Text
// settings are taken as they come, empty included, which lets a later source clear an earlier one.
bool AppConfig::Set(const std::string& key, const std::string& value) {
  if (key == "main-url")
    mainUrl = value;
  else if (key == "backup-url")
    backupUrl = value;
  else if (key == "debug-main-url")
    debugMainUrl = value;
  else if (key == "backup-debug-main-url")
    backupDebugMainUrl = value;
  else if (key == "data-dir")
    dataDir = value;
  else if (key == "log")
    logFile = value;
  else if (key == "store-package-id")
    storePackageId = value;
  else if (key == "push-app-id")
    pushAppId = value;
  else if (key == "advert-unit-id")
    advertUnitId = value;
  else if (key == "deep-link-domain")
    deepLinkDomain = value;
  else if (key == "downloads-url")
    downloadsUrl = value;
  else if (key == "logo-url")
    logoUrl = value;
  else if (key == "open-link")
    openLink = value;
  else if (key == "first-run-prompts") {
    // Checked here because the field stays text; only these three spellings are stored.
    if (value != "auto" && value != "1" && value != "0") return false;
    firstRunPrompts = value;
  } else if (key == "ca-bundle")
    caBundle = value;
  else if (key == "headless")
    headless = ParseBool(value);
  else if (key == "script")
    script = value;
  else if (key == "exit-after-init")
    exitAfterInit = ParseBool(value);
  else if (key == "screenshot-dir")
    screenshotDir = value;
  else if (key == "assets-dir")
    assetsDir = value;
  else if (key == "inspector")
    inspector = ParseBool(value);
  else if (key == "har")
    harFile = value;
  else if (key == "inspector-tap")
    inspectorTap = ParseBool(value);
  else if (key == "time-scale")
    return ParsePositive(value, timeScale);
  else if (key == "script-timeout")
    return ParsePositive(value, scriptTimeout);
  else if (key == "request-timeout")
    return ParsePositive(value, requestTimeout);
  else if (key == "media-timeout")
    return ParsePositive(value, mediaTimeout);
  else if (key == "max-fps")
    return ParseInt(value, 1, 1000, maxFps);
  else if (key == "window-size") {
    // "405x720" splits at the x into width 405 and height 720. Both halves go into locals first,
    // so a good width with a bad height changes neither field.
    auto x = value.find('x');
    int w = 0, h = 0;
    if (x == std::string::npos || !ParseInt(value.substr(0, x), 90, 16384, w) ||
        !ParseInt(value.substr(x + 1), 160, 16384, h))
      return false;
    windowWidth = w;
    windowHeight = h;
  } else {
    return false;
  }
  return true;
}

// Spells values so that Set accepts them again: switches as 1 or 0, 30.0 seconds as "30", the
// window as "405x720".
std::string AppConfig::Get(const std::string& key) const {
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  auto number = [](double d) { return fmt::format("{}", d); };
  if (key == "main-url") return mainUrl;
  if (key == "backup-url") return backupUrl;
  if (key == "debug-main-url") return debugMainUrl;
  if (key == "backup-debug-main-url") return backupDebugMainUrl;
  if (key == "data-dir") return dataDir;
  if (key == "log") return logFile;
  if (key == "store-package-id") return storePackageId;
  if (key == "push-app-id") return pushAppId;
  if (key == "advert-unit-id") return advertUnitId;
  if (key == "deep-link-domain") return deepLinkDomain;
  if (key == "downloads-url") return downloadsUrl;
  if (key == "logo-url") return logoUrl;
  if (key == "open-link") return openLink;
  if (key == "first-run-prompts") return firstRunPrompts;
  if (key == "ca-bundle") return caBundle;
  if (key == "headless") return flag(headless);
  if (key == "script") return script;
  if (key == "time-scale") return number(timeScale);
  if (key == "exit-after-init") return flag(exitAfterInit);
  if (key == "screenshot-dir") return screenshotDir;
  if (key == "script-timeout") return number(scriptTimeout);
  if (key == "request-timeout") return number(requestTimeout);
  if (key == "media-timeout") return number(mediaTimeout);
  if (key == "window-size") return fmt::format("{}x{}", windowWidth, windowHeight);
  if (key == "max-fps") return std::to_string(maxFps);
  if (key == "assets-dir") return assetsDir;
  if (key == "inspector") return flag(inspector);
  if (key == "har") return harFile;
  if (key == "inspector-tap") return flag(inspectorTap);
  // An unknown key looks the same as an empty text setting; use Set's result to tell whether a key
  // exists.
  return {};
}

std::string AppConfig::HelpText() {
  const AppConfig defaults;
  std::string out =
      "Usage: lumora [--flag value | --flag=value | --switch] ...\n"
      "Settings come from the defaults, the file named by --config or LUMORA_CONFIG, the environment and\n"
      "the flags, later ones winning.\n\n"
      "  --config FILE  (LUMORA_CONFIG)\n";
  for (const auto& [key, env] : Keys()) {
    // The data directory is empty in a fresh config because Load fills it in last, so the help has
    // to compute the real default.
    std::string value = key == "data-dir" ? DefaultDataDir() : defaults.Get(key);
    out += fmt::format("  --{}  ({})  default: {}\n", key, env, value.empty() ? "none" : value);
  }
  out += "  --help     print this and exit\n  --version  print the version and exit\n";
  out += "  --register-url-scheme  open the app's links with this executable (a desktop entry), then exit\n";
  return out;
}

// With XDG_DATA_HOME set to /data the result is /data/lumora. An empty variable counts as unset,
// and with neither variable the name is relative to the current directory.
std::string DefaultDataDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/lumora";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/lumora";
  return "lumora-data";
}

// Passing null for errors drops the messages; the loading itself is unchanged.
AppConfig AppConfig::Load(int argc, const char* const* argv, std::vector<std::string>* errors) {
  AppConfig c;
  auto err = [&](std::string e) {
    if (errors) errors->push_back(std::move(e));
  };
  // Flags as key/value pairs first, so --config is known before the file is read.
  std::vector<std::pair<std::string, std::string>> flags;
  std::string configPath;
  // Read before the arguments, so that --config replaces it.
  if (const char* p = std::getenv("LUMORA_CONFIG"); p && *p) configPath = p;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--", 0) != 0) {
      err("unexpected argument: " + a);
      continue;
    }
    a = a.substr(2);
    std::string value;
    bool hasValue = false;
    if (auto eq = a.find('='); eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      hasValue = true;
    }
    // A bare switch only: with "=value" it falls through to the ordinary flags, where Set does not
    // know the key and an error is reported.
    if (a == "register-url-scheme" && !hasValue) {
      c.registerUrlScheme = true;
      continue;
    }
    if (a == "help" || a == "version") {
      (a == "help" ? c.showHelp : c.showVersion) = true;
      continue;
    }
    // These may stand alone and then mean "1". They never take the next argument, so switching one
    // off needs the form --headless=0.
    bool isBoolFlag = a == "headless" || a == "exit-after-init" || a == "inspector" || a == "inspector-tap";
    if (!hasValue && !isBoolFlag) {
      if (i + 1 >= argc) {
        err("missing value for --" + a);
        continue;
      }
      // Advancing i keeps the value from being read again as an argument of its own.
      value = argv[++i];
    } else if (!hasValue) {
      value = "1";
    }
    // The path is kept apart from the flags because Set has no "config" key; for the same reason a
    // configuration file cannot name another one.
    if (a == "config")
      configPath = value;
    else
      flags.emplace_back(a, value);
  }
  if (!configPath.empty()) {
    std::ifstream in(configPath);
    // Only reported: the loop below then reads no lines, and the environment and flags still
    // apply.
    if (!in) err("cannot read configuration file " + configPath);
    std::string line;
    while (std::getline(in, line)) {
      line = Trim(line);
      if (line.empty() || line[0] == '#') continue;
      auto eq = line.find('=');
      if (eq == std::string::npos) {
        err("bad configuration line: " + line);
        continue;
      }
      auto k = Trim(line.substr(0, eq)), v = Trim(line.substr(eq + 1));
      if (!c.Set(k, v)) err("bad configuration entry: " + k);
    }
  }
  // An empty variable counts as unset here, so the environment cannot blank a setting, whereas the
  // file and the flags can.
  for (auto& [key, env] : Keys())
    if (const char* v = std::getenv(env.c_str()); v && *v)
      if (!c.Set(key, v)) err("bad value in " + env);
  // Applied in command-line order, so the last of a repeated flag wins.
  for (auto& [k, v] : flags)
    if (!c.Set(k, v)) err("unknown flag or bad value: --" + k + " (see --help)");
  // Done after all sources, so a directory left blank by any of them also gets the default.
  if (c.dataDir.empty()) c.dataDir = DefaultDataDir();
  return c;
}

}  // namespace lumora
