#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Key-value store that survives restarts. Values written are visible at once to readers;
// they reach the disk on Flush() (or when the store is destroyed).
class Preferences {
 public:
  virtual ~Preferences() = default;

  virtual std::optional<std::string> GetString(std::string_view key) const = 0;
  virtual std::optional<int64_t> GetInt(std::string_view key) const = 0;
  virtual std::optional<double> GetFloat(std::string_view key) const = 0;
  virtual bool HasKey(std::string_view key) const = 0;

  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual void SetInt(std::string_view key, int64_t value) = 0;
  virtual void SetFloat(std::string_view key, double value) = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;

  // Makes every earlier write durable; returns false (and logs) when the disk refused.
  virtual bool Flush() = 0;

  std::string GetString(std::string_view key, std::string_view fallback) const {
    auto v = GetString(key);
    return v ? *v : std::string(fallback);
  }
  int64_t GetInt(std::string_view key, int64_t fallback) const { return GetInt(key).value_or(fallback); }
};

// SQLite file; a crash at any moment leaves the last flushed state intact.
std::unique_ptr<Preferences> OpenSqlitePreferences(const std::string& path);
// Memory only, for tests that need no disk.
std::unique_ptr<Preferences> MakeMemoryPreferences();

}  // namespace engine
