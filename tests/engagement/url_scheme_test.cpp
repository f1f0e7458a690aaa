// The desktop entry that opens the app's links: quoting of the Exec line, and registration with
// xdg-mime started without a shell.
#include "engagement/url_scheme.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/config.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Two layers of escaping meet here. Exec quoting puts a backslash before $, `, \" and \\, and the
// entry's string format then doubles each backslash: "$" ends up as two backslashes and "$", one
// backslash as four. "%" is doubled because a single one starts a field code. Characters such as
// ";" and "|" need only the quotes, while a newline or tab yields no value at all.
TEST(UrlScheme, ExecArgumentsAreQuotedAndEscaped) {
  struct Case {
    std::string arg;
    std::optional<std::string> quoted;
  } cases[] = {
      {"/usr/bin/lumora", "\"/usr/bin/lumora\""},
      {"/home/a b/lumora", "\"/home/a b/lumora\""},
      {"/x/$HOME`id`\"q", "\"/x/\\\\$HOME\\\\`id\\\\`\\\\\"q\""},
      {"/x\\y", "\"/x\\\\\\\\y\""},
      {"/100%/lumora", "\"/100%%/lumora\""},
      {"/x;rm -rf ~|&", "\"/x;rm -rf ~|&\""},
      {"/x\ny", std::nullopt},
      {"/x\ty", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(urlscheme::QuoteExecArg(c.arg), c.quoted) << c.arg;
}

TEST(UrlScheme, TheEntryOpensTheSchemeWithThisExecutable) {
  auto entry = urlscheme::DesktopEntry("/opt/lumora/bin/lumora", DefaultDataDir());
  ASSERT_TRUE(entry);
  // The leading newline in the searched text pins the key to the start of a line. The default data
  // directory adds no --data-dir, and %u stays outside the quotes, where the launcher replaces it
  // with the link.
  EXPECT_NE(entry->find("\nExec=\"/opt/lumora/bin/lumora\" --open-link %u\n"), std::string::npos) << *entry;
  EXPECT_NE(entry->find("\nMimeType=x-scheme-handler/lumora;\n"), std::string::npos);
  // Searching backwards from position 0 can match only there, so this tests the prefix.
  EXPECT_EQ(entry->rfind("[Desktop Entry]\n", 0), 0u);
  // Another data directory goes along, so the link reaches the app that uses it.
  entry = urlscheme::DesktopEntry("/opt/lumora", "/srv/my data");
  ASSERT_TRUE(entry);
  EXPECT_NE(entry->find("Exec=\"/opt/lumora\" --data-dir \"/srv/my data\" --open-link %u\n"),
            std::string::npos);
  // A path that can't be quoted gives no entry rather than a broken one.
  EXPECT_FALSE(urlscheme::DesktopEntry("/opt/lu\nmora", ""));
}

class UrlSchemeRegister : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's directory;
    // leftovers under a reused id are removed first.
    dir = fs::temp_directory_path() / ("lumora-scheme-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // Only bin is created. Register has to make data/applications itself.
    fs::create_directories(dir / "bin");
    for (const char* name : {"XDG_DATA_HOME", "PATH"})
      if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  }
  void TearDown() override {
    for (auto& [k, v] : saved) ::setenv(k.c_str(), v.c_str(), 1);
    fs::remove_all(dir);
  }
  // An xdg-mime that records its arguments one a line and exits with rc.
  void FakeXdgMime(int rc) {
    const fs::path tool = dir / "bin" / "xdg-mime";
    std::ofstream(tool)
        << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"${0%/*}/args\"\nexit " << rc
        << "\n";
    fs::permissions(tool, fs::perms::owner_all);
  }
  fs::path dir;
  std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(UrlSchemeRegister, WritesTheEntryAndMakesItTheDefault) {
  FakeXdgMime(0);
  ::setenv("PATH", (dir / "bin").c_str(), 1);
  std::string report;
  EXPECT_EQ(urlscheme::Register("/opt/lumora", "", &report), 0) << report;
  const fs::path file = dir / "data" / "applications" / urlscheme::kDesktopFile;
  EXPECT_EQ(ReadAll(file), *urlscheme::DesktopEntry("/opt/lumora", ""));
  // One argument per line shows that the file name and the MIME type arrive as separate arguments.
  EXPECT_EQ(ReadAll(dir / "bin" / "args"),
            std::string("default\n") + urlscheme::kDesktopFile + "\nx-scheme-handler/lumora\n");
}

TEST_F(UrlSchemeRegister, WithoutXdgMimeTheEntryIsWrittenAndAFailingOneIsReported) {
  ::setenv("PATH", (dir / "bin").c_str(), 1);
  std::string report;
  // PATH points at an empty directory here. A missing tool is still a success: the entry is
  // written and the report carries a note.
  EXPECT_EQ(urlscheme::Register("/opt/lumora", "", &report), 0) << report;
  EXPECT_TRUE(fs::exists(dir / "data" / "applications" / urlscheme::kDesktopFile));
  EXPECT_NE(report.find("xdg-mime is not installed"), std::string::npos) << report;

  FakeXdgMime(3);
  // Register gets the same string again, so the earlier note is dropped before the second report
  // is checked.
  report.clear();
  // A tool that runs and fails counts as a failure: its exit code 3 goes into the report and
  // Register returns 1.
  EXPECT_EQ(urlscheme::Register("/opt/lumora", "", &report), 1);
  EXPECT_NE(report.find("xdg-mime default failed (3)"), std::string::npos) << report;
}

}  // namespace
}  // namespace lumora
