/*
 * Keeps typed settings in an ordered map and mirrors them in one SQLite table. Opening loads the
 * rows into the map; after that, setters mark entries dirty, while deletions are noted in a set or
 * by a clear-all flag. Flush() turns these marks into SQL and drops them only once the commit has
 * succeeded. One mutex guards the map, the marks and the connection. If the file cannot be opened
 * even after a damaged one is set aside, the same class runs without a database.
 */
#include "engine/platform/preferences.h"

#include <sqlite3.h>

#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

// Stored in the kind column; the numbers are on disk, never renumber them.
enum Kind : int { kText = 0, kInt = 1, kFloat = 2 };

using Value = std::variant<std::string, int64_t, double>;

struct Entry {
  Value value;
  bool dirty = false;  // changed since the last successful flush
};

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";
// Rows per INSERT: one statement per row costs about as much again as the row itself.
constexpr int kBatchRows = 64;

// Extended codes keep the primary code in their low byte: 267, a kind of SQLITE_CORRUPT, masks to
// 11. Without the mask such variants would not count as damage.
bool IsCorruption(int rc) {
  rc &= 0xFF;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// Two rows give "VALUES(?,?,?),(?,?,?)". Parameters are numbered from left to right, which Bind()
// relies on.
std::string UpsertSql(int rows) {
  std::string sql = "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES";
  for (int i = 0; i < rows; ++i) sql += i == 0 ? "(?,?,?)" : ",(?,?,?)";
  return sql;
}

// Owns one prepared statement. Finalizing a null statement does nothing, so Reset() may be called
// at any time, but it has to happen before the connection is closed.
class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { Reset(); }
  int Prepare(sqlite3* db, const std::string& sql) {
    Reset();
    return sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  }
  void Reset() {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Reads and writes touch only the map. Flush() writes every change since the last flush in one
// transaction, so the file only ever holds whole flushed generations; a flush the disk refuses
// leaves the changes marked and the next one tries again.
class StoredPreferences final : public Preferences {
 public:
  // Memory only: `durable` tells Flush() whether that is by design (tests) or a fallback.
  explicit StoredPreferences(bool durable) : durable_(durable) {}

  // Null when the file cannot be used at all.
  static std::unique_ptr<StoredPreferences> Open(const std::string& path) {
    auto prefs = std::make_unique<StoredPreferences>(true);
    prefs->path_ = path;
    int rc = prefs->OpenFile();
    if (rc != SQLITE_OK && IsCorruption(rc)) {
      Logf("preferences: {} is damaged ({}); setting it aside and starting empty", path, sqlite3_errstr(rc));
      // The file is closed before it is renamed, and the map is emptied because Load() may have
      // read some rows before it met the damage. There is only one second attempt.
      prefs->CloseFile();
      prefs->values_.clear();
      SetAside(path);
      rc = prefs->OpenFile();
    }
    if (rc != SQLITE_OK) {
      // The message belongs to the connection, so it is read before CloseFile().
      Logf("preferences: cannot open {} ({}); keeping preferences in memory only", path,
           prefs->db_ ? sqlite3_errmsg(prefs->db_) : sqlite3_errstr(rc));
      prefs->CloseFile();
      return nullptr;
    }
    return prefs;
  }

  // Writes what is still pending. A flush that fails here has no later one to repeat it.
  ~StoredPreferences() override {
    if (db_) {
      Flush();
      CloseFile();
    }
  }

  std::optional<std::string> GetString(std::string_view key) const override { return Get<std::string>(key); }
  std::optional<int64_t> GetInt(std::string_view key) const override { return Get<int64_t>(key); }
  std::optional<double> GetFloat(std::string_view key) const override { return Get<double>(key); }
  bool HasKey(std::string_view key) const override {
    std::lock_guard lock(mu_);
    return values_.find(key) != values_.end();
  }

  void SetString(std::string_view key, std::string_view value) override { Put(key, std::string(value)); }
  void SetInt(std::string_view key, int64_t value) override { Put(key, value); }
  void SetFloat(std::string_view key, double value) override { Put(key, value); }

  void DeleteKey(std::string_view key) override {
    std::lock_guard lock(mu_);
    auto it = values_.find(key);
    if (it == values_.end()) return;
    // dirtyCount_ must equal the number of dirty entries in the map, so an entry that leaves takes
    // its count along.
    if (it->second.dirty) --dirtyCount_;
    // With a full clear pending, the table is emptied anyway and single keys need no record. A key
    // that was never stored may end up here too; deleting it matches no row.
    if (db_ && !clearAll_) deleted_.insert(it->first);
    values_.erase(it);
  }

  void DeleteAll() override {
    std::lock_guard lock(mu_);
    values_.clear();
    deleted_.clear();
    dirtyCount_ = 0;
    // Values set after this call survive, because the flush empties the table before it writes the
    // dirty entries.
    if (db_) clearAll_ = true;
  }

  bool Flush() override {
    std::lock_guard lock(mu_);
    if (!db_) {
      if (!durable_ && !reportedNoDisk_) {
        reportedNoDisk_ = true;
        Log("preferences: not saved, the store is in memory only");
      }
      // Without a file, this is true for a store meant to live in memory and false for the
      // fallback, whose callers learn that nothing was saved.
      return durable_;
    }
    if (dirtyCount_ == 0 && deleted_.empty() && !clearAll_) return true;
    if (!WriteChanges()) {
      // The error is logged before the rollback, which would replace it.
      Logf("preferences: flush failed ({}); will retry at the next flush", sqlite3_errmsg(db_));
      // Autocommit is on when no transaction is open, as when BEGIN itself failed or SQLite has
      // already rolled back.
      if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
      return false;
    }
    for (auto& [key, entry] : values_) entry.dirty = false;
    dirtyCount_ = 0;
    deleted_.clear();
    clearAll_ = false;
    return true;
  }

 private:
  template <class T>
  std::optional<T> Get(std::string_view key) const {
    std::lock_guard lock(mu_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    // There is no conversion between types: after SetInt("k", 3), GetFloat("k") returns nothing,
    // just as for a missing key.
    if (auto* v = std::get_if<T>(&it->second.value)) return *v;
    return std::nullopt;
  }

  void Put(std::string_view key, Value value) {
    std::lock_guard lock(mu_);
    // One descent of the tree for both the lookup and the insertion.
    auto it = values_.lower_bound(key);
    // lower_bound() returns either the key itself or the place where it belongs, which then serves
    // as the insertion hint.
    if (it == values_.end() || it->first != key) {
      it = values_.emplace_hint(it, std::string(key), Entry{std::move(value)});
    } else {
      it->second.value = std::move(value);
    }
    if (!db_) return;
    // Setting a key twice between flushes counts it once, and only the last value is written.
    if (!it->second.dirty) {
      it->second.dirty = true;
      ++dirtyCount_;
    }
    // The upsert replaces any stored row, so an earlier deletion of this key is no longer needed.
    if (!deleted_.empty()) deleted_.erase(it->first);
  }

  // Moves the database and its side files together: "p.db-wal" becomes "p.db.corrupt-wal". An
  // earlier set-aside copy is replaced, and a file that cannot be renamed is removed so that the
  // next open starts fresh.
  static void SetAside(const std::string& path) {
    const std::string aside = path + ".corrupt";
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::string from = path + suffix;
      std::string to = aside + suffix;
      std::remove(to.c_str());
      // A WAL left beside a new file would be replayed into it.
      if (std::rename(from.c_str(), to.c_str()) != 0) std::remove(from.c_str());
    }
  }

  int OpenFile() {
    int rc = sqlite3_open_v2(path_.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually returns a handle even when opening fails, so the caller still has to close
    // it.
    if (rc != SQLITE_OK) return rc;
    sqlite3_extended_result_codes(db_, 1);
    // Another process holding the file must not stall the frame loop for long.
    sqlite3_busy_timeout(db_, 250);
    std::string mode;
    if (!QueryText("PRAGMA journal_mode=WAL", mode)) return sqlite3_errcode(db_);
    // Rollback journals are just as crash-safe, only slower.
    if (mode != "wal") Logf("preferences: journal mode is {} (no WAL on this file system)", mode);
    if (!Exec("PRAGMA synchronous=FULL") || !Exec(kSchema)) return sqlite3_errcode(db_);
    // SQLITE_OK is 0, so the chain stops at the first statement that fails and rc holds its code.
    if ((rc = upsertBatch_.Prepare(db_, UpsertSql(kBatchRows))) ||
        (rc = upsertOne_.Prepare(db_, UpsertSql(1))) ||
        (rc = erase_.Prepare(db_, "DELETE FROM prefs WHERE key = ?1"))) {
      return rc;
    }
    return Load();
  }

  // Statements go first, because sqlite3_close_v2() keeps the connection alive while any remain.
  // The null db_ then tells the other methods that there is no file.
  void CloseFile() {
    upsertBatch_.Reset();
    upsertOne_.Reset();
    erase_.Reset();
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  int Load() {
    Statement select;
    int rc = select.Prepare(db_, "SELECT key, kind, value FROM prefs");
    if (rc != SQLITE_OK) return rc;
    sqlite3_stmt* s = select.get();
    size_t skipped = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      const unsigned char* keyText = sqlite3_column_text(s, 0);
      if (!keyText) {
        ++skipped;
        continue;
      }
      // The length is asked for after the text, so it counts the UTF-8 bytes returned, and a key
      // may contain NUL.
      std::string key(reinterpret_cast<const char*>(keyText),
                      static_cast<size_t>(sqlite3_column_bytes(s, 0)));
      // Read before sqlite3_column_text() is called on this column, since a conversion would leave
      // the type undefined.
      int type = sqlite3_column_type(s, 2);
      int kind = sqlite3_column_int(s, 1);
      if (kind == kText) {
        const unsigned char* text = sqlite3_column_text(s, 2);
        values_[std::move(key)].value = std::string(text ? reinterpret_cast<const char*>(text) : "",
                                                    static_cast<size_t>(sqlite3_column_bytes(s, 2)));
      } else if (kind == kInt && type == SQLITE_INTEGER) {
        values_[std::move(key)].value = static_cast<int64_t>(sqlite3_column_int64(s, 2));
      } else if (kind == kFloat && type == SQLITE_NULL) {
        // SQLite stores NaN as NULL.
        values_[std::move(key)].value = std::numeric_limits<double>::quiet_NaN();
      } else if (kind == kFloat && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
        values_[std::move(key)].value = sqlite3_column_double(s, 2);
      } else {
        // A skipped row stays in the table: a flush touches only changed or deleted keys, unless
        // everything is cleared.
        ++skipped;
      }
    }
    if (skipped > 0) Logf("preferences: ignored {} stored value(s) of an unknown form", skipped);
    // Any other ending is an error. Damage found halfway through the scan thus reaches Open(),
    // which sets the file aside.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  bool QueryText(const char* sql, std::string& out) {
    Statement st;
    if (st.Prepare(db_, sql) != SQLITE_OK) return false;
    int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st.get(), 0);
      out = t ? reinterpret_cast<const char*>(t) : "";
      return true;
    }
    return rc == SQLITE_DONE;
  }

  static void Bind(sqlite3_stmt* s, int row, const std::string& key, const Value& v) {
    // Row 0 uses parameters 1 to 3, row 1 uses 4 to 6. SQLITE_STATIC means SQLite does not copy
    // the text, so the strings must stay in place until the statement has run.
    const int base = row * 3;
    sqlite3_bind_text64(s, base + 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (auto* text = std::get_if<std::string>(&v)) {
      sqlite3_bind_int(s, base + 2, kText);
      sqlite3_bind_text64(s, base + 3, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
    } else if (auto* i = std::get_if<int64_t>(&v)) {
      sqlite3_bind_int(s, base + 2, kInt);
      sqlite3_bind_int64(s, base + 3, *i);
    } else {
      sqlite3_bind_int(s, base + 2, kFloat);
      sqlite3_bind_double(s, base + 3, std::get<double>(v));
    }
  }

  static bool Step(sqlite3_stmt* s) {
    bool ok = sqlite3_step(s) == SQLITE_DONE;
    // Reset even after a failure, because a statement that is still active refuses new bindings.
    sqlite3_reset(s);
    return ok;
  }

  // Clears first, then deletes, then upserts, so later changes win over earlier ones. Any false
  // return may leave the transaction open; Flush() rolls it back.
  bool WriteChanges() {
    // IMMEDIATE takes the write lock at the start, so another writer is noticed before any work is
    // done.
    if (!Exec("BEGIN IMMEDIATE")) return false;
    if (clearAll_ && !Exec("DELETE FROM prefs")) return false;
    for (const auto& key : deleted_) {
      sqlite3_bind_text64(erase_.get(), 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
      if (!Step(erase_.get())) return false;
    }
    // The map is ordered, so rows reach the B-tree in key order.
    std::vector<const std::pair<const std::string, Entry>*> dirty;
    dirty.reserve(dirtyCount_);
    for (const auto& item : values_) {
      if (item.second.dirty) dirty.push_back(&item);
    }
    size_t i = 0;
    // With 130 dirty entries, two batches write 128 rows and the loop below writes the last 2 one
    // by one.
    for (; i + kBatchRows <= dirty.size(); i += kBatchRows) {
      for (int row = 0; row < kBatchRows; ++row)
        Bind(upsertBatch_.get(), row, dirty[i + row]->first, dirty[i + row]->second.value);
      if (!Step(upsertBatch_.get())) return false;
    }
    for (; i < dirty.size(); ++i) {
      Bind(upsertOne_.get(), 0, dirty[i]->first, dirty[i]->second.value);
      if (!Step(upsertOne_.get())) return false;
    }
    return Exec("COMMIT");
  }

  // Mutable so that the const getters can lock it.
  mutable std::mutex mu_;
  std::map<std::string, Entry, std::less<>> values_;
  // Keys deleted since the last flush; unused once everything is to be cleared.
  std::set<std::string, std::less<>> deleted_;
  // Lets Flush() see that there is nothing to write without scanning the map.
  size_t dirtyCount_ = 0;
  bool clearAll_ = false;
  const bool durable_;
  bool reportedNoDisk_ = false;
  std::string path_;
  sqlite3* db_ = nullptr;
  Statement upsertBatch_, upsertOne_, erase_;
};

}  // namespace

std::unique_ptr<Preferences> OpenSqlitePreferences(const std::string& path) {
  if (auto prefs = StoredPreferences::Open(path)) return prefs;
  // The false makes Flush() report that this store does not save.
  return std::make_unique<StoredPreferences>(false);
}

std::unique_ptr<Preferences> MakeMemoryPreferences() { return std::make_unique<StoredPreferences>(true); }

}  // namespace engine
