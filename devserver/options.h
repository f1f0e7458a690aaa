#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "devserver/faults.h"

namespace lumora::devserver {

// The demo accounts' password unless --demo-password names another ("" seeds no demo accounts).
// Only a fresh data directory is seeded, so a later change needs a new directory.
inline constexpr const char* kDefaultDemoPassword = "secret1";

struct CommandLine {
  int port = 0;
  std::optional<int> backupPort;
  std::filesystem::path dataDir;  // a directory in the system temp dir when not given
  std::string serverAddress;
  std::string demoPassword = kDefaultDemoPassword;
  std::vector<FaultRule> faults;
  bool quiet = false;
  bool longTexts = false;
  bool help = false;
};

// nullopt with *error set for an unknown flag or a bad value.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string* error);
std::string Usage();

}  // namespace lumora::devserver
