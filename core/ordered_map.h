#pragma once
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora {

// Text map that keeps insertion order: request data goes on the wire in the order it was added.
template <class V = std::string>
class OrderedMap {
 public:
  using Entry = std::pair<std::string, V>;

  // Replaces an earlier value in place, so the key keeps its first position.
  void Set(std::string_view key, V value) {
    if (auto* e = FindEntry(key)) {
      e->second = std::move(value);
      return;
    }
    entries_.emplace_back(std::string(key), std::move(value));
  }
  const V* Find(std::string_view key) const {
    for (auto& e : entries_)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  bool Erase(std::string_view key) {
    auto n = std::erase_if(entries_, [&](const Entry& e) { return e.first == key; });
    return n > 0;
  }
  void Clear() { entries_.clear(); }
  bool Empty() const { return entries_.empty(); }
  size_t Size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  const std::vector<Entry>& Entries() const { return entries_; }
  bool operator==(const OrderedMap&) const = default;

 private:
  Entry* FindEntry(std::string_view key) {
    for (auto& e : entries_)
      if (e.first == key) return &e;
    return nullptr;
  }
  std::vector<Entry> entries_;
};

using DataMap = OrderedMap<std::string>;
// Field name to raw bytes.
using BinaryMap = OrderedMap<std::string>;

}  // namespace lumora
