#pragma once
#include <optional>
#include <string>
#include <vector>

namespace lumora::urlscheme {

// Links of the app's own scheme open through the desktop: a desktop entry that starts this
// executable with the link, made the scheme's default handler. The link domain's https links stay
// the browser's: claiming every https address would make the app the user's browser.
constexpr const char* kScheme = "lumora";
constexpr const char* kDesktopFile = "lumora-open-link.desktop";

// One argument of an Exec line, quoted; nullopt when it holds a byte no Exec line can carry.
std::optional<std::string> QuoteExecArg(const std::string& arg);
// The entry's text; a data directory other than the default is passed on, so the link reaches
// the instance that uses it. nullopt when a path cannot be written into an Exec line.
std::optional<std::string> DesktopEntry(const std::string& exe, const std::string& dataDir);
// $XDG_DATA_HOME/applications, else ~/.local/share/applications; empty when neither is known.
std::string ApplicationsDir();
// Runs a program found in PATH with these arguments (no shell) and waits; its exit code, or -1
// when it could not be started.
int Run(const std::vector<std::string>& argv);
bool InPath(const std::string& program);

// Writes the entry and makes it the scheme's handler with xdg-mime when that is installed.
// Returns the process exit code; what was done or went wrong is appended to report.
int Register(const std::string& exe, const std::string& dataDir, std::string* report);

}  // namespace lumora::urlscheme
