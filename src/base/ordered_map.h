// An insertion-ordered map with text keys.

#ifndef SRC_BASE_ORDERED_MAP_H_
#define SRC_BASE_ORDERED_MAP_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace base {

// Keys keep the place of their first insertion; replacing a value leaves
// its key in place. Lookups by `std::string_view` allocate nothing.
template <typename V>
class OrderedMap {
 public:
  using Entry = std::pair<std::string, V>;

  OrderedMap() = default;
  OrderedMap(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) set(e.first, e.second);
  }

  V* find(std::string_view key) {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  const V* find(std::string_view key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // The place of `key` in the order, if present: for callers that look a key
  // up once and then go by its place. Places hold until a key is erased.
  std::optional<size_t> place(std::string_view key) const {
    const auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    return it->second;
  }
  const std::string& key_at(size_t place) const {
    return entries_[place].first;
  }
  V& value_at(size_t place) { return entries_[place].second; }

  // The value under `key`, added at the end (value-initialised) if missing.
  V& operator[](std::string_view key) {
    if (V* v = find(key)) return *v;
    index_.emplace(std::string(key), entries_.size());
    return entries_.emplace_back(std::string(key), V()).second;
  }

  // Replaces the value under `key` in place, or adds it at the end.
  void set(std::string_view key, V value) { (*this)[key] = std::move(value); }

  // Removes `key`, if present; the keys after it move up one place. Costs
  // time in the number of keys after it.
  void erase(std::string_view key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return;
    const size_t at = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    for (size_t i = at; i < entries_.size(); ++i) {
      index_.find(entries_[i].first)->second = i;
    }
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
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const {
      return std::hash<std::string_view>()(s);
    }
  };

  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t, Hash, std::equal_to<>> index_;
};

}  // namespace base

#endif  // SRC_BASE_ORDERED_MAP_H_
