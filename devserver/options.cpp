/*
 * Turns the program's arguments into a CommandLine in one pass from left to right, and holds the
 * help text that describes them. Parsing stops at the first unknown flag or bad value with a
 * message and no result, so callers never see half-read options. A repeated flag overwrites the
 * earlier value, except --fault, whose rules add up in the order given.
 */
#include "devserver/options.h"

#include <fmt/format.h>

namespace lumora::devserver {
namespace {

// 0 passes, since it asks for a free port; -1 and 65536 do not.
std::optional<int> ParsePort(const std::string& text) {
  auto v = ParseInt32(text);
  if (!v || *v < 0 || *v > 65535) return std::nullopt;
  return *v;
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string* error) {
  CommandLine cl;
  auto fail = [&](std::string text) -> std::optional<CommandLine> {
    if (error) *error = std::move(text);
    return std::nullopt;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Hands out the next argument and moves i past it, so the loop does not read a value as a
    // flag. The argument is taken as it is, even if it starts with dashes. At the end of the list
    // it returns null, which each caller reports in its own words.
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad argument later in the line still fails.
      cl.help = true;
    } else if (a == "--quiet") {
      cl.quiet = true;
    } else if (a == "--long-texts") {
      cl.longTexts = true;
    } else if (a == "--port" || a == "--backup-port") {
      const std::string* v = value();
      auto port = v ? ParsePort(*v) : std::nullopt;
      if (!port) return fail(fmt::format("{} needs a port from 0 to 65535", a));
      if (a == "--port")
        cl.port = *port;
      else
        cl.backupPort = *port;
    } else if (a == "--data-dir") {
      const std::string* v = value();
      if (!v || v->empty()) return fail("--data-dir needs a directory");
      cl.dataDir = *v;
    } else if (a == "--server-address") {
      const std::string* v = value();
      if (!v || v->empty()) return fail("--server-address needs a URL");
      cl.serverAddress = *v;
    } else if (a == "--demo-password") {
      const std::string* v = value();
      // Only a missing value is an error here: an empty password is valid and means no demo
      // accounts.
      if (!v) return fail("--demo-password needs a password (\"\" for no demo accounts)");
      cl.demoPassword = *v;
    } else if (a == "--fault") {
      const std::string* v = value();
      if (!v) return fail("--fault needs op:kind[:value[:count[:where]]]");
      std::string why;
      auto rule = ParseFaultSpec(*v, &why);
      if (!rule) return fail(fmt::format("--fault {}: {}", ForLog(*v), why));
      cl.faults.push_back(std::move(*rule));
    } else {
      return fail(fmt::format("unknown argument '{}'", ForLog(a)));
    }
  }
  // Filled in last, so the system's temporary directory is looked up only when no --data-dir was
  // given.
  if (cl.dataDir.empty()) cl.dataDir = std::filesystem::temp_directory_path() / "lumora-devserver";
  return cl;
}

std::string Usage() {
  return "usage: lumora-devserver [--port N] [--backup-port N] [--data-dir DIR] [--server-address URL]\n"
         "                        [--demo-password P] [--fault op:kind[:value[:count[:where]]]]... "
         "[--quiet]\n"
         "                        [--long-texts]\n"
         "  --port N            main port on 127.0.0.1 (0: a free one; default 0)\n"
         "  --backup-port N     also serve a backup port (0: a free one)\n"
         "  --data-dir DIR      state directory, created if missing\n"
         "  --server-address U  init_connection sends U as server_address\n"
         "  --demo-password P   password of the demo accounts seeded into a new data directory\n"
         "                      (\"\" for none; the default is in the README)\n"
         "  --fault SPEC        op is a name, a wire number or *; kind is close, http500, notjson,\n"
         "                      delay (value ms) or error (value = code); count -1 = until cleared;\n"
         "                      where is main, backup or both\n"
         "  --quiet             no per-request log lines\n"
         "  --long-texts        a new data directory gets very long demo texts (names, titles...)\n";
}

}  // namespace lumora::devserver
