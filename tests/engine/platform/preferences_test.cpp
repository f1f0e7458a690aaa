/*
 * Tests the preference store, both in its SQLite file form and in memory: values keep their kind,
 * flushed data persists, and crashes, locks and damaged files are survived. The fixture gives its
 * tests a temporary directory, and most of them write through one store object, drop it and read
 * back through a new one. The crash tests write from a forked child that reports through a pipe;
 * the parent kills it and then inspects the file the child left behind.
 */
#include "engine/platform/preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <variant>

#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "lumora-prefs-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer. On failure
    // path_ stays empty, which the destructor and PrefsFile::SetUp both test for.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

class PrefsFile : public testing::Test {
 protected:
  // With an empty directory path, Path() would be plain "prefs.db" in the working directory, so
  // the test stops here instead.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  std::string Path() const { return (dir_.path() / "prefs.db").string(); }
  std::unique_ptr<Preferences> Open() const { return OpenSqlitePreferences(Path()); }

  // Looks at the file through a separate read-only connection and returns the first row of
  // SQLite's own check, which is "ok" for a sound file. "cannot open" is also what comes back when
  // the prepare or the step fails.
  std::string IntegrityCheck() const {
    sqlite3* db = nullptr;
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(Path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW) {
        // The text belongs to the statement, so it is copied into verdict before sqlite3_finalize
        // releases it.
        verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      }
      sqlite3_finalize(st);
    }
    // Runs after a failed open too, because SQLite can hand back a handle that still has to be
    // closed; closing null does nothing.
    sqlite3_close(db);
    return verdict;
  }

  TempDir dir_;
};

using Stored = std::variant<std::string, int64_t, double>;

struct KindCase {
  const char* name;
  std::string key;
  Stored value;
};

// A variant holds one alternative at a time, so just one of the three get_if calls gives a pointer
// and one setter runs.
void Write(Preferences& p, const KindCase& c) {
  if (auto* s = std::get_if<std::string>(&c.value)) p.SetString(c.key, *s);
  if (auto* i = std::get_if<int64_t>(&c.value)) p.SetInt(c.key, *i);
  if (auto* d = std::get_if<double>(&c.value)) p.SetFloat(c.key, *d);
}

// Each value reads back only through the getter of its own kind.
void ExpectReadsBack(const Preferences& p, const KindCase& c) {
  SCOPED_TRACE(c.name);
  EXPECT_TRUE(p.HasKey(c.key));
  if (auto* s = std::get_if<std::string>(&c.value)) {
    EXPECT_EQ(p.GetString(c.key), *s);
  } else {
    EXPECT_EQ(p.GetString(c.key), std::nullopt);
  }
  if (auto* i = std::get_if<int64_t>(&c.value)) {
    EXPECT_EQ(p.GetInt(c.key), *i);
  } else {
    EXPECT_EQ(p.GetInt(c.key), std::nullopt);
  }
  if (auto* d = std::get_if<double>(&c.value)) {
    auto got = p.GetFloat(c.key);
    ASSERT_TRUE(got.has_value());
    // NaN compares unequal even to itself, so EXPECT_EQ would fail on a correctly stored value.
    if (std::isnan(*d)) {
      EXPECT_TRUE(std::isnan(*got));
    } else {
      EXPECT_EQ(*got, *d);
    }
  } else {
    EXPECT_EQ(p.GetFloat(c.key), std::nullopt);
  }
}

// Covers the edges of each kind. The "zero byte" row passes explicit lengths, since a plain
// literal would stop at the zero and leave key "k" with value "a". The "large text" row is 1 << 20
// = 1,048,576 bytes.
std::vector<KindCase> KindCases() {
  return {
      {"text", "language", std::string("Russian")},
      {"empty text", "invited_by_code", std::string()},
      {"cyrillic", "ключ", std::string("значение")},
      {"zero byte", std::string("k\0ey", 4), std::string("a\0b", 3)},
      {"large text", "cart3", std::string(1 << 20, 'x')},
      {"int", "fav_12", int64_t{1}},
      {"int min", "min", std::numeric_limits<int64_t>::min()},
      {"int max", "max", std::numeric_limits<int64_t>::max()},
      {"float", "volume", 0.25},
      {"huge float", "huge", 1e308},
      {"negative infinity", "ninf", -std::numeric_limits<double>::infinity()},
      {"nan", "nan", std::numeric_limits<double>::quiet_NaN()},
  };
}

TEST_F(PrefsFile, KindsSurviveMemoryAndReopen) {
  const auto cases = KindCases();
  {
    auto p = Open();
    for (const auto& c : cases) Write(*p, c);
    // Reads before any explicit flush, so values must be visible in the object that wrote them;
    // the same checks are repeated below on a reopened store.
    for (const auto& c : cases) ExpectReadsBack(*p, c);
    EXPECT_TRUE(p->Flush());
  }
  auto reopened = Open();
  for (const auto& c : cases) ExpectReadsBack(*reopened, c);
  EXPECT_FALSE(reopened->HasKey("never-set"));
  EXPECT_EQ(reopened->GetInt("never-set", 7), 7);
  EXPECT_EQ(reopened->GetString("never-set", "fallback"), "fallback");
}

TEST(MemoryPreferences, KeepKindsAndFlushSucceeds) {
  auto p = MakeMemoryPreferences();
  for (const auto& c : KindCases()) Write(*p, c);
  for (const auto& c : KindCases()) ExpectReadsBack(*p, c);
  EXPECT_TRUE(p->Flush());
  p->DeleteAll();
  EXPECT_FALSE(p->HasKey("language"));
}

TEST_F(PrefsFile, OverwriteChangesKindAndDeleteKeyPersists) {
  {
    auto p = Open();
    p->SetString("flag", "1");
    // Same key, new kind: the integer has to replace the string, not sit beside it, so GetString
    // must later find nothing.
    p->SetInt("flag", 1);
    p->SetInt("gone", 5);
    // Flushing here puts "gone" in the file first, so the deletion below has to remove stored data
    // and not just a pending write.
    p->Flush();
    p->DeleteKey("gone");
    p->DeleteKey("not-there");
    p->Flush();
  }
  auto p = Open();
  EXPECT_EQ(p->GetInt("flag"), 1);
  EXPECT_EQ(p->GetString("flag"), std::nullopt);
  EXPECT_FALSE(p->HasKey("gone"));
}

TEST_F(PrefsFile, DestructorFlushes) {
  // The temporary store is destroyed at the end of this statement with no Flush call, so only its
  // destructor can have saved the value read on the next line.
  Open()->SetString("session", "abc");
  EXPECT_EQ(Open()->GetString("session"), "abc");
}

TEST_F(PrefsFile, DeleteAllClearsAndLaterWritesStay) {
  {
    auto p = Open();
    p->SetString("a", "1");
    p->SetInt("b", 2);
    p->Flush();
    p->DeleteAll();
    EXPECT_FALSE(p->HasKey("a"));
    EXPECT_FALSE(p->HasKey("b"));
    // Written after DeleteAll but saved by the same flush, so the clear must be applied before
    // this write or "c" would vanish.
    p->SetInt("c", 3);
    p->Flush();
  }
  auto p = Open();
  EXPECT_FALSE(p->HasKey("a"));
  EXPECT_FALSE(p->HasKey("b"));
  EXPECT_EQ(p->GetInt("c"), 3);
}

// Runs `body` in a child that signals readiness through the pipe and is then killed outright.
template <class Body>
pid_t ForkWriter(int& readFd, Body body) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    body(fds[1]);
    _exit(0);
  }
  // The parent must drop its copy of the write end; otherwise read would never report end of file
  // after the child dies, and loops that drain the pipe would hang.
  close(fds[1]);
  readFd = fds[0];
  return pid;
}

// SIGKILL cannot be caught, so the child's Preferences destructor gets no chance to flush. Waiting
// for the child ensures it is gone before the file is examined.
void KillAndReap(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

TEST_F(PrefsFile, UnflushedWritesAreLostOnCrashFlushedOnesKept) {
  {
    auto p = Open();
    p->SetString("old", "kept until the clear is flushed");
    p->Flush();
  }
  int fd = -1;
  pid_t pid = ForkWriter(fd, [this](int out) {
    auto p = Open();
    p->SetInt("flushed", 1);
    p->Flush();
    p->DeleteAll();
    p->SetInt("unflushed", 2);
    char ready = 1;
    (void)!write(out, &ready, 1);
    // Keeps `p` alive until the kill; returning would run its destructor, which flushes.
    pause();
  });
  ASSERT_GT(pid, 0);
  char ready = 0;
  // Blocks until the child has made its unflushed changes. If the child died early, read would
  // return 0 and the test would fail here.
  ASSERT_EQ(read(fd, &ready, 1), 1);
  KillAndReap(pid);
  close(fd);

  auto p = Open();
  EXPECT_EQ(p->GetInt("flushed"), 1);
  EXPECT_TRUE(p->HasKey("old"));
  EXPECT_FALSE(p->HasKey("unflushed"));
  EXPECT_EQ(IntegrityCheck(), "ok");
}

TEST_F(PrefsFile, KillAtRandomMomentLeavesAWholeFlushedGeneration) {
  constexpr int kKeys = 20;
  std::random_device seeder;
  const unsigned seed = seeder();
  // Prints the seed with a failure, so that the same random choices can be replayed.
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);

  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    int fd = -1;
    pid_t pid = ForkWriter(fd, [this](int out) {
      auto p = Open();
      // Continues from the generation the previous round left, so later rounds write to a file
      // that has already been through a kill. The first round starts from 0.
      int64_t gen = p->GetInt("gen", 0);
      for (;;) {
        ++gen;
        for (int k = 0; k < kKeys; ++k) p->SetString("k" + std::to_string(k), std::to_string(gen));
        // Makes deletions part of the generation as well: generation 14 has no k3, and generation
        // 15 writes it again.
        if (gen % 7 == 0) p->DeleteKey("k3");
        p->SetInt("gen", gen);
        // A number is sent only after its flush succeeded, so the parent may demand at least that
        // generation from the file.
        if (p->Flush()) (void)!write(out, &gen, sizeof gen);
      }
    });
    ASSERT_GT(pid, 0);
    int64_t reported = 0;
    const int reportsBeforeKill = std::uniform_int_distribution<int>(1, 40)(rng);
    for (int i = 0; i < reportsBeforeKill; ++i)
      ASSERT_EQ(read(fd, &reported, sizeof reported), sizeof reported);
    // Lands the kill anywhere inside a generation, not just after a flush.
    volatile unsigned spin = std::uniform_int_distribution<unsigned>(0, 2'000'000)(rng);
    while (spin > 0) spin = spin - 1;
    KillAndReap(pid);
    // Collects reports still waiting in the pipe, so `reported` is the last generation the child
    // announced. The loop ends at end of file, as both write ends are closed by now.
    for (int64_t g; read(fd, &g, sizeof g) == sizeof g;) reported = g;
    close(fd);

    ASSERT_EQ(IntegrityCheck(), "ok");
    auto p = Open();
    const int64_t gen = p->GetInt("gen", -1);
    // The file may be ahead of the reports: a kill between the flush of generation 13 and its
    // write to the pipe leaves 13 stored but 12 reported.
    EXPECT_GE(gen, reported);
    for (int k = 0; k < kKeys; ++k) {
      const std::string key = "k" + std::to_string(k);
      if (k == 3 && gen % 7 == 0) {
        EXPECT_FALSE(p->HasKey(key));
      } else {
        // Keys from two different generations would mean that a flush had been applied in part.
        EXPECT_EQ(p->GetString(key), std::to_string(gen)) << key;
      }
    }
  }
}

TEST_F(PrefsFile, LockedFileDefersWritesUntilAFlushSucceeds) {
  Open()->SetInt("before", 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(Path().c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write, so the
  // store's flush meets a locked file.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  auto p = Open();
  {
    LogCapture log;
    p->SetInt("during", 2);
    p->SetString("before", "changed kind");
    EXPECT_EQ(p->GetInt("during"), 2);
    EXPECT_FALSE(p->Flush());
    EXPECT_TRUE(log.Contains("preferences:"));
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // Only "after" is set again here; "during" and the changed "before" must have been kept from the
  // failed flush to reach the file now.
  p->SetInt("after", 3);
  EXPECT_TRUE(p->Flush());
  p.reset();
  auto reopened = Open();
  EXPECT_EQ(reopened->GetInt("during"), 2);
  EXPECT_EQ(reopened->GetString("before"), "changed kind");
  EXPECT_EQ(reopened->GetInt("after"), 3);
}

TEST_F(PrefsFile, DamagedFileIsSetAsideAndStoreStartsEmpty) {
  {
    std::ofstream junk(Path(), std::ios::binary);
    // These 8192 identical bytes do not begin with the SQLite file header, so the file is no
    // database.
    junk << std::string(8192, '\x5a');
  }
  LogCapture log;
  {
    auto p = Open();
    EXPECT_FALSE(p->HasKey("anything"));
    p->SetInt("fresh", 1);
    EXPECT_TRUE(p->Flush());
  }
  EXPECT_TRUE(log.Contains("damaged"));
  EXPECT_TRUE(fs::exists(Path() + ".corrupt"));
  EXPECT_EQ(Open()->GetInt("fresh"), 1);
}

TEST_F(PrefsFile, UnopenablePathFallsBackToMemory) {
  // A regular file where a directory should be: refused even for root.
  const fs::path blocker = dir_.path() / "not-a-dir";
  std::ofstream(blocker) << "x";
  LogCapture log;
  auto p = OpenSqlitePreferences((blocker / "prefs.db").string());
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(log.Contains("in memory"));
  p->SetString("k", "v");
  EXPECT_EQ(p->GetString("k"), "v");
  // The fallback store admits that nothing was saved, unlike MakeMemoryPreferences, whose Flush
  // returns true.
  EXPECT_FALSE(p->Flush());
}

}  // namespace
}  // namespace engine
