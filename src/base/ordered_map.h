// An insertion-ordered map with text keys.

#ifndef SRC_BASE_ORDERED_MAP_H_
#define SRC_BASE_ORDERED_MAP_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

// Keys keep the place of their first insertion; replacing a value leaves
// its key in place. Lookups by `std::string_view` allocate nothing, and
// finding, adding or replacing a key takes constant time on average, so
// reading n keys costs time in n.
template <typename V>
class OrderedMap {
 public:
  using Entry = std::pair<std::string, V>;

  OrderedMap() = default;
  OrderedMap(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) set(e.first, e.second);
  }

  V* find(std::string_view key) {
    const std::optional<size_t> at = place(key);
    return at ? &entries_[*at].second : nullptr;
  }
  const V* find(std::string_view key) const {
    const std::optional<size_t> at = place(key);
    return at ? &entries_[*at].second : nullptr;
  }
  bool contains(std::string_view key) const { return place(key).has_value(); }

  // The place of `key` in the order, if present: for callers that look a key
  // up once and then go by its place. Places hold until a key is erased.
  std::optional<size_t> place(std::string_view key) const {
    return place(key, hash_of(key));
  }
  const std::string& key_at(size_t place) const {
    return entries_[place].first;
  }
  V& value_at(size_t place) { return entries_[place].second; }

  // The value under `key`, added at the end (value-initialised) if missing.
  V& operator[](std::string_view key) {
    const uint32_t hash = hash_of(key);
    if (const std::optional<size_t> at = place(key, hash)) {
      return entries_[*at].second;
    }
    if (entries_.size() >= kNoPlace) throw std::length_error("too many keys");
    if (2 * (entries_.size() + 1) > slots_.size()) {
      rebuild(std::max<size_t>(16, 2 * slots_.size()), kNoPlace);
    }
    // Indexed once it stands, so that a failed allocation leaves no slot
    // pointing past the end.
    V& value = entries_.emplace_back(std::string(key), V()).second;
    index(Slot{static_cast<uint32_t>(entries_.size() - 1), hash});
    return value;
  }

  // Makes room for `n` keys in all, so that adding up to that many costs no
  // growth of the order or the index.
  void reserve(size_t n) {
    entries_.reserve(n);
    size_t size = std::max<size_t>(16, slots_.size());
    while (size < 2 * n) size *= 2;
    if (size > slots_.size()) rebuild(size, kNoPlace);
  }

  // Replaces the value under `key` in place, or adds it at the end.
  void set(std::string_view key, V value) { (*this)[key] = std::move(value); }

  // Removes `key`, if present; the keys after it move up one place. Costs
  // time in the number of keys.
  void erase(std::string_view key) {
    const std::optional<size_t> at = place(key);
    if (!at) return;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*at));
    rebuild(slots_.size(), static_cast<uint32_t>(*at));
  }

  // The entries in order, moved out; the map is left empty.
  std::vector<Entry> release() && {
    std::vector<Entry> entries = std::move(entries_);
    entries_.clear();
    slots_.clear();
    return entries;
  }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  typename std::vector<Entry>::const_iterator begin() const {
    return entries_.begin();
  }
  typename std::vector<Entry>::const_iterator end() const {
    return entries_.end();
  }

  friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
    return a.entries_ == b.entries_;
  }

 private:
  // The index holds places into `entries_`, not keys: each key is stored
  // once, and nothing points into `entries_`, whose strings move when it
  // grows, so copies and moves of the map need no care. Each slot keeps 32
  // bits of its key's hash, enough to place it in any table that fits
  // memory and to skip most other keys without comparing text.
  struct Slot {
    uint32_t place = kNoPlace;
    uint32_t hash = 0;
    bool empty() const { return place == kNoPlace; }
  };
  static constexpr uint32_t kNoPlace = UINT32_MAX;

  static uint32_t hash_of(std::string_view key) {
    return static_cast<uint32_t>(std::hash<std::string_view>()(key));
  }
  size_t mask() const { return slots_.size() - 1; }

  std::optional<size_t> place(std::string_view key, uint32_t hash) const {
    for (size_t i = hash & mask(); !slots_.empty() && !slots_[i].empty();
         i = (i + 1) & mask()) {
      const Slot& s = slots_[i];
      if (s.hash == hash && entries_[s.place].first == key) return s.place;
    }
    return std::nullopt;
  }

  // Open addressing with linear probing in a table of a power of two slots,
  // at most half full.
  void index(Slot slot) {
    size_t i = slot.hash & mask();
    while (!slots_[i].empty()) i = (i + 1) & mask();
    slots_[i] = slot;
  }

  // Indexes every key again in a table of `size` slots; the place `erased`,
  // if any, has gone and the places after it are one less.
  void rebuild(size_t size, uint32_t erased) {
    std::vector<Slot> old(size);
    old.swap(slots_);
    for (Slot s : old) {
      if (s.empty() || s.place == erased) continue;
      if (s.place > erased) --s.place;
      index(s);
    }
  }

  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
};

}  // namespace base

#endif  // SRC_BASE_ORDERED_MAP_H_
