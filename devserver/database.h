#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

// A thin SQLite layer: every value reaches SQL as a bound parameter, never as text spliced into it.
namespace lumora::devserver {

struct DbError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A statement parameter: text, integer or SQL NULL.
using DbValue = std::variant<std::nullptr_t, int64_t, std::string_view>;

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;

  // Parameters are numbered from 1, as in SQL's "?".
  Statement& Bind(int index, const DbValue& value);
  Statement& Bind(int index, std::string_view value) { return Bind(index, DbValue(value)); }
  Statement& Bind(int index, const std::string& value) {
    return Bind(index, DbValue(std::string_view(value)));
  }
  Statement& Bind(int index, const char* value) { return Bind(index, DbValue(std::string_view(value))); }
  Statement& Bind(int index, int64_t value) { return Bind(index, DbValue(value)); }
  Statement& Bind(int index, int value) { return Bind(index, DbValue(static_cast<int64_t>(value))); }
  Statement& Bind(int index, std::nullptr_t) { return Bind(index, DbValue(nullptr)); }

  // Advances to the next row; false when there is none (the statement is done).
  bool Step();
  // Runs a statement that returns no rows.
  void Run();

  std::string Text(int column) const;
  int64_t Int(int column) const;
  bool IsNull(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class Database {
 public:
  // Opens or creates the file; throws DbError when it cannot.
  explicit Database(const std::filesystem::path& file);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs fixed SQL (schema statements); never for text that holds outside input.
  void ExecFixed(const char* sql);
  Statement Prepare(std::string_view sql);
  int64_t LastInsertId() const;
  int Changes() const;

  // Key-value notes of the server itself (seeding marks, versions).
  std::optional<std::string> Meta(std::string_view key);
  void SetMeta(std::string_view key, std::string_view value);

 private:
  sqlite3* db_ = nullptr;
};

// Rolls back unless committed.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace lumora::devserver
