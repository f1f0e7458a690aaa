#pragma once
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One line per event. The filter (redaction) runs before every sink. Safe to call from any thread;
// a line logged from inside a sink or the filter is dropped.
using LogSink = std::function<void(std::string_view line)>;
using LogFilter = std::function<std::string(std::string_view line)>;

void Log(std::string_view line);
template <class... A>
void Logf(fmt::format_string<A...> f, A&&... args) {
  Log(fmt::format(f, std::forward<A>(args)...));
}

// Adds a sink beside standard error (which is on by default). Returns an id for RemoveLogSink.
int AddLogSink(LogSink sink);
void RemoveLogSink(int id);
// Appends every line to the file (created readable by the user only); replaces the previous
// log file. An empty path closes it. Returns false (keeping the previous file) when it cannot be opened.
bool SetLogFile(const std::string& path);
void SetLogToStderr(bool on);
void SetLogFilter(LogFilter filter);  // one filter; null clears it. A filter that throws drops the line.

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
