// Dense ids for repeated strings.

#ifndef SRC_CHAINS_INTERNER_H_
#define SRC_CHAINS_INTERNER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chains {

// Gives each distinct string an id, 0, 1, 2, ... in order of first sight.
//
// The texts lie end to end in one buffer, and the table is a flat array of
// 8-byte (tag, id) slots, open addressing, at most half full: a lookup
// touches a slot, the end of its text and the text, and compares a text only
// when 32 more bits of its hash match. Lookups allocate nothing.
class Interner {
 public:
  uint32_t id(std::string_view text);

  // The id of `text`, if it has one.
  std::optional<uint32_t> find(std::string_view text) const;

  // Valid until the next call of `id`, which may move the texts.
  std::string_view text(uint32_t id) const {
    const uint64_t begin = id == 0 ? 0 : ends_[id - 1];
    return std::string_view(chars_).substr(begin, ends_[id] - begin);
  }
  size_t size() const { return ends_.size(); }

  void clear() { *this = Interner(); }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint32_t tag;  // the high half of the text's hash
    uint32_t id;
  };

  static uint64_t hash(std::string_view text);
  // The slot that holds `text`, whose hash is `h`, or the free slot where
  // it would go.
  size_t slot_of(std::string_view text, uint64_t h) const;
  void grow();

  std::vector<Slot> slots_ = std::vector<Slot>(1024, Slot{0, kEmpty});
  std::string chars_;
  std::vector<uint64_t> ends_;  // of each text in `chars_`, by id
};

}  // namespace chains

#endif  // SRC_CHAINS_INTERNER_H_
