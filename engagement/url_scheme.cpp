/*
 * Installs a desktop entry that hands links of the app's scheme to this executable. Register
 * drives the rest: it finds the applications folder, builds the entry with quoted paths, replaces
 * the file through a temporary one, and then runs xdg-mime if PATH has it. Failures come back as
 * an exit code with a line in the report.
 */
#include "engagement/url_scheme.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/config.h"

namespace lumora::urlscheme {

std::optional<std::string> QuoteExecArg(const std::string& arg) {
  // Inside double quotes an Exec argument escapes " ` $ and \ with a backslash; the key's value
  // then escapes each backslash once more, and a field code's % is doubled.
  std::string out = "\"";
  for (char c : arg) {
    // The cast matters where char is signed: bytes of a UTF-8 path would be negative and be
    // rejected as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    // In the file, a$b becomes "a\\$b", a single backslash becomes four, and 50% becomes 50%%.
    if (c == '"' || c == '`' || c == '$')
      out += "\\\\";
    else if (c == '\\')
      out += "\\\\\\";
    else if (c == '%')
      out += '%';
    out += c;
  }
  return out + "\"";
}

std::optional<std::string> DesktopEntry(const std::string& exe, const std::string& dataDir) {
  auto quotedExe = QuoteExecArg(exe);
  if (!quotedExe) return std::nullopt;
  std::string exec = *quotedExe;
  if (!dataDir.empty() && dataDir != DefaultDataDir()) {
    auto quotedDir = QuoteExecArg(dataDir);
    if (!quotedDir) return std::nullopt;
    exec += " --data-dir " + *quotedDir;
  }
  // The %u is added after quoting, so it stays a single-percent field code that the desktop
  // replaces with the link.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Lumora\n"
         "Comment=Розыгрыши призов: открывает ссылки на розыгрыши и приглашения\n"
         "Exec=" +
         exec +
         " --open-link %u\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "MimeType=x-scheme-handler/" +
         std::string(kScheme) + ";\n";
}

std::string ApplicationsDir() {
  // A relative XDG_DATA_HOME is ignored and HOME is tried instead.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return std::string(x) + "/applications";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/applications";
  return {};
}

bool InPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path || program.find('/') != std::string::npos) return false;
  std::string dirs = path;
  size_t pos = 0;
  while (pos <= dirs.size()) {
    size_t end = dirs.find(':', pos);
    if (end == std::string::npos) end = dirs.size();
    // An empty PATH element means the current directory. The loop's <= also reaches the empty
    // element after a trailing colon.
    const std::string dir = end > pos ? dirs.substr(pos, end - pos) : ".";
    if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    pos = end + 1;
  }
  return false;
}

int Run(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  // Filled before fork, because the child of a threaded process should not allocate memory before
  // exec.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  // _exit keeps the child from running the parent's exit handlers or flushing its copied buffers.
  // A program that cannot be executed therefore yields 127; -1 covers an empty argv, a failed fork
  // or wait, and death by a signal.
  if (pid == 0) {
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Register(const std::string& exe, const std::string& dataDir, std::string* report) {
  auto say = [report](const std::string& line) {
    if (report) *report += line + "\n";
  };
  const std::string dir = ApplicationsDir();
  if (dir.empty()) {
    say("no data folder: neither XDG_DATA_HOME nor HOME is set");
    return 1;
  }
  auto entry = DesktopEntry(exe, dataDir);
  if (!entry) {
    say("the executable's or data folder's path holds a control character: no entry written");
    return 1;
  }
  std::error_code ec;
  // The error is not checked here: without the folder the temporary file cannot be opened, and the
  // flush test below reports that.
  std::filesystem::create_directories(dir, ec);
  const std::string file = dir + "/" + kDesktopFile;
  // Kept in the same folder so the rename stays on one file system and readers find either the old
  // entry or the complete new one.
  const std::string temp = file + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << *entry;
    if (!out.flush()) {
      say("cannot write " + temp);
      return 1;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    say("cannot write " + file + ": " + ec.message());
    // Reuses ec, so the rename's message has to be reported first.
    std::filesystem::remove(temp, ec);
    return 1;
  }
  say("wrote " + file);
  // Counts as success, since the entry itself is already in place.
  if (!InPath("xdg-mime")) {
    say("xdg-mime is not installed: the desktop picks the handler from the entry's MimeType");
    return 0;
  }
  const int rc = Run({"xdg-mime", "default", kDesktopFile, std::string("x-scheme-handler/") + kScheme});
  if (rc != 0) {
    say("xdg-mime default failed (" + std::to_string(rc) + ")");
    return 1;
  }
  say(std::string("the default handler of ") + kScheme + ": links is now " + kDesktopFile);
  return 0;
}

}  // namespace lumora::urlscheme
