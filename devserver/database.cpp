/*
 * Runs SQL on one SQLite connection and turns SQLite's error codes into DbError. A Database
 * prepares Statements, which are bound, stepped and read column by column; a Transaction brackets
 * several of them. Statements and transactions refer to the connection without owning it, so they
 * must be gone before the Database is.
 */
#include "devserver/database.h"

#include <fmt/format.h>
#include <sqlite3.h>

namespace lumora::devserver {

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
    throw DbError(fmt::format("prepare failed: {}", sqlite3_errmsg(db_)));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
  // Finalizing a null statement does nothing, so only the new owner frees it.
  other.stmt_ = nullptr;
}

// Bind before the first Step: SQLite refuses to bind on a statement that has been stepped and not
// reset, and this class has no reset.
Statement& Statement::Bind(int index, const DbValue& value) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::nullptr_t>(value)) {
    rc = sqlite3_bind_null(stmt_, index);
  } else if (auto* i = std::get_if<int64_t>(&value)) {
    rc = sqlite3_bind_int64(stmt_, index, *i);
  } else {
    auto text = std::get<std::string_view>(value);
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's view may end right after the
    // call.
    rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  if (rc != SQLITE_OK) throw DbError(fmt::format("bind failed: {}", sqlite3_errmsg(db_)));
  return *this;
}

// Stop at false: SQLite restarts a finished statement when it is stepped again.
bool Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw DbError(fmt::format("step failed: {}", sqlite3_errmsg(db_)));
}

void Statement::Run() {
  while (Step()) {
  }
}

// NULL and empty text both read as ""; IsNull tells them apart. The byte count is asked for after
// the text, since fetching the text may convert the value and change its size.
std::string Statement::Text(int column) const {
  const unsigned char* p = sqlite3_column_text(stmt_, column);
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p),
                     static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Database::Database(const std::filesystem::path& file) {
  // SQLITE_OPEN_NOMUTEX leaves out the connection's own locking, so callers must not use it from
  // two threads at once.
  int rc = sqlite3_open_v2(file.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still leave a handle, which holds the message and has to be closed; the
    // message is copied first.
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError(fmt::format("cannot open {}: {}", file.string(), msg));
  }
  sqlite3_busy_timeout(db_, 5000);
  ExecFixed("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;");
  ExecFixed("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
}

Database::~Database() { sqlite3_close(db_); }

void Database::ExecFixed(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw DbError(fmt::format("exec failed: {}", msg));
  }
}

Statement Database::Prepare(std::string_view sql) { return Statement(db_, sql); }

int64_t Database::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int Database::Changes() const { return sqlite3_changes(db_); }

std::optional<std::string> Database::Meta(std::string_view key) {
  auto st = Prepare("SELECT value FROM meta WHERE key = ?");
  st.Bind(1, key);
  if (!st.Step()) return std::nullopt;
  return st.Text(0);
}

void Database::SetMeta(std::string_view key, std::string_view value) {
  auto st = Prepare(
      "INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  st.Bind(1, key).Bind(2, value);
  st.Run();
}

// BEGIN IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
// halfway through. SQLite does not nest BEGIN, so a second Transaction on the same connection
// throws.
Transaction::Transaction(Database& db) : db_(db) { db_.ExecFixed("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (!done_) {
    try {
      db_.ExecFixed("ROLLBACK");
    } catch (const DbError&) {
      // Nothing more can be done while unwinding.
    }
  }
}

void Transaction::Commit() {
  db_.ExecFixed("COMMIT");
  // Set only after COMMIT succeeds, so a failed commit is still rolled back by the destructor.
  done_ = true;
}

}  // namespace lumora::devserver
