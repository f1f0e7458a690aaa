/*
 * Holds one process-wide receiver for dropped files: setting a handler replaces the previous one
 * and issues a new token, and delivery calls whichever handler is current.
 */
#include "engine/platform/file_drop.h"

#include "engine/core/log.h"

namespace engine {
namespace {

struct Receiver {
  FileDropHandler handler;
  int token = 0;
};

Receiver& Current() {
  static Receiver receiver;
  return receiver;
}

}  // namespace

int SetFileDropHandler(FileDropHandler handler) {
  static int next = 0;
  Receiver& r = Current();
  r.handler = std::move(handler);
  r.token = ++next;
  return r.token;
}

void ClearFileDropHandler(int token) {
  Receiver& r = Current();
  // After tokens 1 and 2 are issued, clearing with 1 changes nothing.
  if (r.token != token) return;
  r.handler = nullptr;
}

void DeliverDroppedFile(const std::string& path) {
  // A copy: the receiver may clear itself while it handles the file.
  FileDropHandler handler = Current().handler;
  if (!handler) {
    Log("[ENGINE] a file was dropped with no screen asking for one");
    return;
  }
  handler(path);
}

}  // namespace engine
