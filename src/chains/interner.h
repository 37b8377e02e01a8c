// Dense ids for repeated strings.

#ifndef SRC_CHAINS_INTERNER_H_
#define SRC_CHAINS_INTERNER_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chains {

// Gives each distinct string an id, 0, 1, 2, ... in order of first sight.
// A flat open-addressing table of (hash, id) slots: one probe touches one
// cache line, and a string is compared only when its full hash matches.
// Lookups allocate nothing; each distinct string is stored once.
class Interner {
 public:
  uint32_t id(std::string_view text) {
    const uint64_t h = hash(text);
    size_t i = h & mask_;
    for (; slots_[i].id != kEmpty; i = (i + 1) & mask_) {
      if (slots_[i].hash == h && texts_[slots_[i].id] == text) {
        return slots_[i].id;
      }
    }
    const auto next = static_cast<uint32_t>(texts_.size());
    texts_.emplace_back(text);
    slots_[i] = {h, next};
    if (texts_.size() * 2 > slots_.size()) grow();
    return next;
  }

  // The id of `text`, if it has one.
  std::optional<uint32_t> find(std::string_view text) const {
    const uint64_t h = hash(text);
    for (size_t i = h & mask_; slots_[i].id != kEmpty; i = (i + 1) & mask_) {
      if (slots_[i].hash == h && texts_[slots_[i].id] == text) {
        return slots_[i].id;
      }
    }
    return std::nullopt;
  }

  const std::string& text(uint32_t id) const { return texts_[id]; }
  size_t size() const { return texts_.size(); }

  void clear() { *this = Interner(); }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint64_t hash;
    uint32_t id;
  };

  static uint64_t hash(std::string_view text) {
    return std::hash<std::string_view>()(text);
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{0, kEmpty});
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.id == kEmpty) continue;
      size_t i = s.hash & mask_;
      while (slots_[i].id != kEmpty) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_ = std::vector<Slot>(1024, Slot{0, kEmpty});
  size_t mask_ = 1023;
  std::deque<std::string> texts_;  // a deque never moves what it holds
};

}  // namespace chains

#endif  // SRC_CHAINS_INTERNER_H_
