/*
 * Sends each log line through an optional filter and then to standard error, a file and the
 * registered sinks. One process-wide state holds these targets, and one mutex guards it, so lines
 * from different threads do not interleave. The filter and the sinks run on the logging thread
 * while it holds that mutex, so a slow one delays every other thread that logs.
 */
#include "engine/core/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

namespace engine {
namespace {

struct LogState {
  // Recursive so that a sink may add or remove sinks; lines logged from inside are dropped anyway.
  std::recursive_mutex mu;
  bool toStderr = true;
  std::vector<std::pair<int, LogSink>> sinks;
  int nextId = 1;
  LogFilter filter;
  std::FILE* file = nullptr;
};

// Never destroyed: socket threads may still log while statics are torn down at exit.
LogState& State() {
  static auto* state = new LogState;
  return *state;
}

// Per thread, so a line logged from inside a sink is dropped while other threads merely wait for
// the mutex.
thread_local bool tInLog = false;

void WriteLine(std::FILE* f, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

}  // namespace

void Log(std::string_view line) {
  if (tInLog) return;
  tInLog = true;
  // Clears the flag on every way out, including an exception; otherwise this thread would never
  // log again.
  struct Reset {
    ~Reset() { tInLog = false; }
  } reset;

  auto& s = State();
  std::lock_guard lock(s.mu);
  std::string out;
  if (s.filter) {
    try {
      out = s.filter(line);
    } catch (...) {
      // Never let an unredacted line through.
      out = "[ENGINE] log filter failed; line dropped";
    }
  } else {
    out.assign(line);
  }
  if (s.toStderr) WriteLine(stderr, out);
  if (s.file) WriteLine(s.file, out);
  // Iterates over a copy because a sink may add or remove sinks, which would invalidate iterators
  // into s.sinks. A sink removed during this pass still gets the current line.
  auto sinks = s.sinks;
  for (auto& [id, sink] : sinks) {
    try {
      if (sink) sink(out);
    } catch (...) {
    }
  }
}

int AddLogSink(LogSink sink) {
  auto& s = State();
  std::lock_guard lock(s.mu);
  int id = s.nextId++;
  s.sinks.emplace_back(id, std::move(sink));
  return id;
}

void RemoveLogSink(int id) {
  auto& s = State();
  // Waits for a Log running on another thread, so that thread is no longer inside the sink once
  // this returns.
  std::lock_guard lock(s.mu);
  std::erase_if(s.sinks, [id](const auto& p) { return p.first == id; });
}

bool SetLogFile(const std::string& path) {
  auto& s = State();
  std::FILE* opened = nullptr;
  if (!path.empty()) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
      opened = ::fdopen(fd, "a");
      if (!opened) ::close(fd);
    }
  }
  // The old file is closed only once the new one is open or the path is empty, so the failure
  // message below still reaches the old file.
  if (opened || path.empty()) {
    std::lock_guard lock(s.mu);
    if (s.file) std::fclose(s.file);
    s.file = opened;
  }
  if (!path.empty() && !opened) {
    Logf("[ENGINE] cannot open the log file {}", path);
    return false;
  }
  return true;
}

void SetLogToStderr(bool on) {
  auto& s = State();
  std::lock_guard lock(s.mu);
  s.toStderr = on;
}

void SetLogFilter(LogFilter filter) {
  auto& s = State();
  std::lock_guard lock(s.mu);
  s.filter = std::move(filter);
}

LogCapture::LogCapture() {
  // The sink captures this, so the destructor must remove it before lines_ goes away.
  id_ = AddLogSink([this](std::string_view line) { lines_.emplace_back(line); });
}

LogCapture::~LogCapture() { RemoveLogSink(id_); }

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

size_t LogCapture::Count(std::string_view fragment) const {
  return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(), [fragment](const std::string& l) {
    return l.find(fragment) != std::string::npos;
  }));
}

}  // namespace engine
