#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "core/protocol/json.h"

namespace lumora::devserver {

// The last requests received, for tests to check what arrived (entries come from DescribeRequest).
class RequestLog {
 public:
  explicit RequestLog(size_t capacity = 1000) : capacity_(capacity) {}
  // Numbers the entry ("seq", from 1) and keeps it, dropping the oldest beyond the capacity.
  void Add(Json entry);
  // Oldest first.
  Json List() const;
  void Clear();

 private:
  mutable std::mutex mu_;
  size_t capacity_;
  uint64_t next_ = 1;
  std::deque<Json> entries_;
};

}  // namespace lumora::devserver
