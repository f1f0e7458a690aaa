#pragma once
#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

namespace engine {

// Least-recently-used map bounded by entry count and by a total cost (bytes, pixels...).
// The evict callback runs for every entry that leaves, so owned resources are released.
template <class Key, class Value, class Hash = std::hash<Key>>
class LruCache {
 public:
  using Evict = std::function<void(const Key&, Value&)>;

  LruCache(size_t maxEntries, size_t maxCost, Evict evict = {})
      : maxEntries_(maxEntries), maxCost_(maxCost), evict_(std::move(evict)) {}
  ~LruCache() { Clear(); }
  LruCache(const LruCache&) = delete;
  LruCache& operator=(const LruCache&) = delete;

  // Null when absent; a hit becomes the most recent entry.
  Value* Find(const Key& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    items_.splice(items_.begin(), items_, it->second);
    return &it->second->value;
  }

  // Replaces an entry of the same key. The newest entry always stays, even alone over budget.
  Value& Put(const Key& key, Value value, size_t cost) {
    if (auto it = index_.find(key); it != index_.end()) Remove(it->second);
    items_.push_front(Item{key, std::move(value), cost});
    index_.emplace(key, items_.begin());
    cost_ += cost;
    while (items_.size() > 1 && (items_.size() > maxEntries_ || cost_ > maxCost_))
      Remove(std::prev(items_.end()));
    return items_.front().value;
  }

  bool Erase(const Key& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    Remove(it->second);
    return true;
  }

  void Clear() {
    while (!items_.empty()) Remove(std::prev(items_.end()));
  }

  size_t Size() const { return items_.size(); }
  size_t Cost() const { return cost_; }

 private:
  struct Item {
    Key key;
    Value value;
    size_t cost;
  };
  using Iter = typename std::list<Item>::iterator;

  void Remove(Iter it) {
    if (evict_) evict_(it->key, it->value);
    cost_ -= it->cost;
    index_.erase(it->key);
    items_.erase(it);
  }

  size_t maxEntries_;
  size_t maxCost_;
  Evict evict_;
  std::list<Item> items_;
  std::unordered_map<Key, Iter, Hash> index_;
  size_t cost_ = 0;
};

}  // namespace engine
