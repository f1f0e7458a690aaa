/*
 * Checks that stored credentials survive reopening, damage, refused writes and a killed process,
 * and that the secret never shows in plain form in the files or the log. The CredentialFile
 * fixture gives each test a fresh temporary directory, and Open builds a new store on the same
 * path, so a value read through a second Open must have come from disk. The fixture's destructor
 * searches the captured log for the secret after each test. Outside the fixture, a last test
 * covers the store that lives in memory only.
 */
#include "engine/platform/credentials.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Distinctive enough to search for in files and logs, and partly outside ASCII, so multi-byte text
// goes through the round trips too.
const std::string kSecret = "пароль-Secret-42";
const std::string kSchema = "org.example.EngineTest";

// Reads the raw bytes; a missing file comes back as an empty string.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// caller opens the file again. Old content is replaced.
void Spit(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Only the permission bits are kept. A missing file gives 0, because the struct starts zeroed and
// the failed stat leaves it so.
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

class CredentialFile : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lumora-cred-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in place, which is why it needs the
    // string's own buffer.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form does not throw, so a failed clean-up cannot end the test in an
    // exception.
    fs::remove_all(dir_, ec);
  }
  fs::path Path() const { return dir_ / "credentials.json"; }
  fs::path KeyPath() const { return dir_ / "credentials.json.key"; }
  std::unique_ptr<CredentialStore> Open() const { return OpenFileCredentialStore(Path().string()); }

  fs::path dir_;
  // Whatever a test does, no line may show the secret.
  LogCapture log_;
  // Runs after TearDown, while log_ is still alive. Lines a test dropped with log_.Clear() are no
  // longer looked at.
  ~CredentialFile() override {
    for (const auto& line : log_.Lines()) EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
  }
};

TEST_F(CredentialFile, RoundTripsAcrossReopen) {
  // The explicit length keeps the NUL inside: four bytes, the last of them not valid UTF-8 on its
  // own.
  const std::string binary("a\0b\xff", 4);
  {
    auto store = Open();
    EXPECT_EQ(store->Get("user_pass"), std::nullopt);
    EXPECT_TRUE(store->Set("user_pass", "first"));
    EXPECT_TRUE(store->Set("user_pass", kSecret));
    EXPECT_TRUE(store->Set("binary", binary));
    EXPECT_TRUE(store->Set("empty", ""));
    EXPECT_EQ(store->Get("user_pass"), kSecret);
  }
  auto store = Open();
  EXPECT_EQ(store->Get("user_pass"), kSecret);
  EXPECT_EQ(store->Get("binary"), binary);
  // A stored empty value is not the same as a missing one, which reads as nullopt.
  EXPECT_EQ(store->Get("empty"), "");
  store->Remove("binary");
  store->Remove("never-there");
  EXPECT_EQ(Open()->Get("binary"), std::nullopt);
  EXPECT_EQ(Open()->Get("user_pass"), kSecret);
}

TEST_F(CredentialFile, FilesAreOwnerOnlyWhateverTheUmaskAndHoldNoPlainSecret) {
  // With no umask at all, the files are owner-only just when the store asks for that itself. The
  // old mask is restored before the first ASSERT, since a failed ASSERT leaves the test early.
  mode_t old = umask(0);
  bool stored = Open()->Set("user_pass", kSecret);
  umask(old);
  ASSERT_TRUE(stored);
  EXPECT_EQ(ModeOf(Path()), 0600u);
  EXPECT_EQ(ModeOf(KeyPath()), 0600u);
  EXPECT_EQ(Slurp(Path()).find(kSecret), std::string::npos);
  EXPECT_EQ(Slurp(KeyPath()).find(kSecret), std::string::npos);
  // No temporary file is left beside it.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2u);
}

TEST_F(CredentialFile, LoosenedFileIsTightenedOnOpen) {
  ASSERT_TRUE(Open()->Set("user_pass", kSecret));
  // The mode becomes 0604, and opening the store has to bring it back to 0600.
  fs::permissions(Path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  EXPECT_EQ(Open()->Get("user_pass"), kSecret);
  EXPECT_EQ(ModeOf(Path()), 0600u);
}

TEST_F(CredentialFile, RemoveAllLeavesNothingToRead) {
  auto store = Open();
  ASSERT_TRUE(store->Set("user_pass", kSecret));
  ASSERT_TRUE(store->Set("other", "x"));
  store->RemoveAll();
  EXPECT_EQ(store->Get("user_pass"), std::nullopt);
  EXPECT_FALSE(fs::exists(Path()));
  EXPECT_EQ(Open()->Get("other"), std::nullopt);
}

struct StoreFiles {
  fs::path data;
  fs::path key;
};

// Each round starts from a new store with two entries, damages the files with no store open, and
// then expects three things: the value reads as missing, something is logged, and a new value can
// be stored and read back.
TEST_F(CredentialFile, DamagedFilesReadAsEmptyAndCanBeRewritten) {
  struct Damage {
    const char* name;
    std::function<void(const StoreFiles&)> apply;
  };
  const Damage damages[] = {
      {"not json", [](const StoreFiles& f) { Spit(f.data, "{\"entries\": [oops"); }},
      {"wrong types", [](const StoreFiles& f) { Spit(f.data, R"({"entries": {"user_pass": 7}})"); }},
      {"entries not an object", [](const StoreFiles& f) { Spit(f.data, R"({"entries": "x"})"); }},
      {"odd hex", [](const StoreFiles& f) { Spit(f.data, R"({"entries": {"user_pass": "abc"}})"); }},
      {"tampered",
       [](const StoreFiles& f) {
         auto doc = nlohmann::json::parse(Slurp(f.data));
         std::string v = doc["entries"]["user_pass"];
         // Changes one hex digit, part of byte 15 of the value. The result is still valid hex of
         // the same length, so only a check of the content itself can notice it.
         v[30] = v[30] == '0' ? '1' : '0';
         doc["entries"]["user_pass"] = v;
         Spit(f.data, doc.dump());
       }},
      {"moved to another name",
       [](const StoreFiles& f) {
         auto doc = nlohmann::json::parse(Slurp(f.data));
         // Both values stay intact and merely trade names, so this is caught only if a value is
         // bound to the name it was stored under.
         doc["entries"]["user_pass"].swap(doc["entries"]["other"]);
         Spit(f.data, doc.dump());
       }},
      {"key lost", [](const StoreFiles& f) { fs::remove(f.key); }},
      {"key truncated", [](const StoreFiles& f) { Spit(f.key, "short"); }},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    {
      auto store = Open();
      // Clears what the previous round left behind, damaged or not.
      store->RemoveAll();
      ASSERT_TRUE(store->Set("user_pass", kSecret));
      ASSERT_TRUE(store->Set("other", "second"));
    }
    d.apply({Path(), KeyPath()});
    // Drops the lines of the set-up, so that the check below proves the damage itself was
    // reported.
    log_.Clear();
    auto store = Open();
    EXPECT_EQ(store->Get("user_pass"), std::nullopt);
    EXPECT_FALSE(log_.Lines().empty());
    EXPECT_TRUE(store->Set("user_pass", "again"));
    EXPECT_EQ(Open()->Get("user_pass"), "again");
  }
}

TEST_F(CredentialFile, RefusedWriteKeepsThePreviousValue) {
  auto store = Open();
  ASSERT_TRUE(store->Set("user_pass", "first"));
  // A directory in the file's place makes the final rename fail, even for root.
  fs::remove(Path());
  fs::create_directories(Path() / "occupied");
  log_.Clear();
  EXPECT_FALSE(store->Set("user_pass", kSecret));
  EXPECT_FALSE(store->Set("new_name", kSecret));
  // The open store must not keep the refused value in memory either, or it would disagree with
  // what it managed to write.
  EXPECT_EQ(store->Get("user_pass"), "first");
  EXPECT_EQ(store->Get("new_name"), std::nullopt);
  EXPECT_FALSE(log_.Lines().empty());
}

// The write is cut off part-way by the file size limit: the process dies inside write(), exactly
// where a crash or a power cut would leave a store written in place half empty.
TEST_F(CredentialFile, ProcessKilledMidWriteKeepsThePreviousValue) {
  ASSERT_TRUE(Open()->Set("user_pass", kSecret));
  const auto before = fs::file_size(Path());
  const std::string large(256 * 1024, 'x');

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rlimit limit{};
    // Room for a file of the old size and 512 bytes more, far below the 262144 bytes of the new
    // value, so the limit strikes during the write. Going past it raises SIGXFSZ, which ends the
    // process by default.
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(before + 512);
    setrlimit(RLIMIT_FSIZE, &limit);
    auto store = OpenFileCredentialStore(Path().string());
    store->Set("user_pass", large);
    // _exit skips destructors and TearDown, which in the child would delete the directory the
    // parent is about to check.
    _exit(0);  // not reached when the limit hits
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was not stopped inside its write";
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

  auto store = Open();
  EXPECT_EQ(store->Get("user_pass"), kSecret);
  // What the crash left beside the store does not stand in the way of the next write.
  EXPECT_TRUE(store->Set("user_pass", "after"));
  EXPECT_EQ(Open()->Get("user_pass"), "after");
}

TEST_F(CredentialFile, UnreachableDirectoryRefusesWrites) {
  // A plain file stands where a directory is needed, so nothing can be created below it, even for
  // root.
  const fs::path blocker = dir_ / "file";
  Spit(blocker, "x");
  auto store = OpenFileCredentialStore((blocker / "credentials.json").string());
  EXPECT_FALSE(store->Set("user_pass", kSecret));
  EXPECT_EQ(store->Get("user_pass"), std::nullopt);
}

// Restores an environment variable when it goes out of scope.
class ScopedUnsetEnv {
 public:
  explicit ScopedUnsetEnv(const char* name) : name_(name) {
    // Copied before unsetenv, which may invalidate the pointer getenv returned. If the variable
    // was not set, saved_ stays empty and the destructor leaves it unset.
    if (const char* v = std::getenv(name)) saved_ = v;
    unsetenv(name);
  }
  ~ScopedUnsetEnv() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
  }

 private:
  // Only the pointer is kept, so the name has to outlive the object, as a string literal does.
  const char* name_;
  std::optional<std::string> saved_;
};

TEST_F(CredentialFile, WithoutSecretServiceUsesPrivateFileInDataDir) {
  ScopedUnsetEnv bus("DBUS_SESSION_BUS_ADDRESS");
  // Both have to go: without an explicit bus address, D-Bus clients can still look for the session
  // bus in the runtime directory.
  ScopedUnsetEnv runtime("XDG_RUNTIME_DIR");
  // Not created by the test, so the store has to make the directory itself.
  const fs::path dataDir = dir_ / "data";
  {
    auto store = OpenCredentialStore(dataDir.string(), kSchema);
    ASSERT_TRUE(store->Set("user_pass", kSecret));
  }
  EXPECT_EQ(ModeOf(dataDir / "credentials.json"), 0600u);
  EXPECT_EQ(OpenCredentialStore(dataDir.string(), kSchema)->Get("user_pass"), kSecret);
}

TEST(MemoryCredentialStore, KeepsValuesUntilRemoved) {
  auto store = MakeMemoryCredentialStore();
  EXPECT_TRUE(store->Set("a", "1"));
  EXPECT_TRUE(store->Set("b", "2"));
  store->Remove("a");
  EXPECT_EQ(store->Get("a"), std::nullopt);
  EXPECT_EQ(store->Get("b"), "2");
  store->RemoveAll();
  EXPECT_EQ(store->Get("b"), std::nullopt);
}

}  // namespace
}  // namespace engine
