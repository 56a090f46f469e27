#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>

namespace wintext {

/// How much a BoundedLru keeps at most.
struct LruLimits {
  std::size_t entries = 0;
  /// Keys, estimated values and a fixed charge per entry.
  std::size_t bytes = 0;
};

/// Values by key, at most `limits.entries` of them and `limits.bytes` bytes (each key, the value's
/// estimated size and a fixed charge per entry); the least recently used go first. `Key` is
/// comparable with ==, and has `std::uint64_t hash()` (equal keys, equal hashes) and
/// `std::size_t bytes()` (what the key itself costs). Lives in memory only. Not for concurrent use.
template <class Key, class Value>
class BoundedLru {
 public:
  /// What an entry costs beside its key and value: the list and index nodes.
  static constexpr std::size_t kEntryOverhead = 256;

  explicit BoundedLru(LruLimits limits) : maxEntries_(limits.entries), maxBytes_(limits.bytes) {}

  /// The value stored under a key equal to `key`, which becomes the most recently used; null when
  /// there is none. Valid until the next call that stores.
  const Value* find(const Key& key) {
    auto [begin, end] = index_.equal_range(key.hash());
    for (auto candidate = begin; candidate != end; ++candidate) {
      if (!(candidate->second->key == key)) continue;
      entries_.splice(entries_.begin(), entries_, candidate->second);
      return &entries_.front().value;
    }
    return nullptr;
  }

  /// Stores `value` under `key` as the most recently used, `valueBytes`
  /// being its estimated size, and lets the least recently used go until both bounds hold. An
  /// entry that alone exceeds the byte bound is not stored. `key` must not be stored already.
  void store(Key key, Value value, std::size_t valueBytes) {
    const std::size_t cost = key.bytes() + valueBytes + kEntryOverhead;
    if (cost > maxBytes_ || maxEntries_ == 0) return;
    const std::uint64_t hash = key.hash();
    entries_.push_front(Entry{std::move(key), std::move(value), cost});
    index_.emplace(hash, entries_.begin());
    bytes_ += cost;
    while (entries_.size() > maxEntries_ || bytes_ > maxBytes_) dropLeastRecent();
  }

  /// False when the bounds leave room for nothing: storing is then pointless.
  bool keepsAnything() const { return maxEntries_ > 0 && maxBytes_ > kEntryOverhead; }
  std::size_t size() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    Key key;
    Value value;
    std::size_t cost;
  };
  using Position = typename std::list<Entry>::iterator;

  void dropLeastRecent() {
    const Position last = std::prev(entries_.end());
    auto [begin, end] = index_.equal_range(last->key.hash());
    for (auto candidate = begin; candidate != end; ++candidate) {
      if (candidate->second != last) continue;
      index_.erase(candidate);
      break;
    }
    bytes_ -= last->cost;
    entries_.erase(last);
  }

  std::size_t maxEntries_;
  std::size_t maxBytes_;
  std::size_t bytes_ = 0;
  std::list<Entry> entries_;
  std::unordered_multimap<std::uint64_t, Position> index_;
};

}  // namespace wintext
