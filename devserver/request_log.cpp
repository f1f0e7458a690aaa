/*
 * Keeps recent request records in a bounded queue behind one mutex; List returns a copy, and Clear
 * empties the queue while the numbering runs on.
 */
#include "devserver/request_log.h"

namespace lumora::devserver {

void RequestLog::Add(Json entry) {
  std::lock_guard lock(mu_);
  Json numbered = Json::object();
  numbered["seq"] = next_++;
  // A seq inside the entry would replace the number just given.
  for (auto& [k, v] : entry.items()) numbered[k] = std::move(v);
  entries_.push_back(std::move(numbered));
  while (entries_.size() > capacity_) entries_.pop_front();
}

Json RequestLog::List() const {
  std::lock_guard lock(mu_);
  Json list = Json::array();
  for (const auto& e : entries_) list.push_back(e);
  return list;
}

void RequestLog::Clear() {
  std::lock_guard lock(mu_);
  entries_.clear();
}

}  // namespace lumora::devserver
