#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace engine {

// One line per event. Filters (redaction) run before every sink.
using LogSink = std::function<void(std::string_view line)>;
using LogFilter = std::function<std::string(std::string_view line)>;

void Log(std::string_view line);
template <class... A>
void Logf(fmt::format_string<A...> f, A&&... args) {
  Log(fmt::format(f, std::forward<A>(args)...));
}

// Replaces the sinks (default: standard error). Returns an id for RemoveLogSink.
int AddLogSink(LogSink sink);
void RemoveLogSink(int id);
void SetLogFile(const std::string& path);  // adds a sink appending to the file
void SetLogToStderr(bool on);
void SetLogFilter(LogFilter filter);       // one filter; null clears it

// Collects every line logged while it lives (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<std::string>& Lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  size_t Count(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

 private:
  int id_;
  std::vector<std::string> lines_;
};

}  // namespace engine
