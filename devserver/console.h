#pragma once
#include <mutex>
#include <string_view>

namespace lumora::devserver {

// Whole lines to stdout, flushed at once: tests read the output while the server runs.
class Console {
 public:
  explicit Console(bool quiet = false) : quiet_(quiet) {}
  // Always printed (start-up lines, simulated SMS).
  void Line(std::string_view text);
  // One line per request; left out with --quiet.
  void RequestLine(std::string_view text);
  // Problems go to stderr.
  void Error(std::string_view text);

 private:
  std::mutex mu_;
  bool quiet_;
};

}  // namespace lumora::devserver
