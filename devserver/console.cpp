/*
 * Each text goes out with its newline and a flush under one lock, so threads sharing a console
 * cannot mix their lines.
 */
#include "devserver/console.h"

#include <cstdio>

namespace lumora::devserver {
namespace {

// The caller holds mu_; the three stdio calls are not atomic together.
void Write(std::FILE* f, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

}  // namespace

void Console::Line(std::string_view text) {
  std::lock_guard lock(mu_);
  Write(stdout, text);
}

void Console::RequestLine(std::string_view text) {
  if (quiet_) return;
  std::lock_guard lock(mu_);
  Write(stdout, text);
}

void Console::Error(std::string_view text) {
  std::lock_guard lock(mu_);
  Write(stderr, text);
}

}  // namespace lumora::devserver
