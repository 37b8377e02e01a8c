// Dense ids for repeated strings.

#ifndef SRC_CHAINS_INTERNER_H_
#define SRC_CHAINS_INTERNER_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/prefetch.h"

namespace chains {

// Gives each distinct string an id, 0, 1, 2, ... in order of first sight.
//
// Built for lookups that miss the caches, as those of 100,000 visitors in
// random order do: each distinct text is one entry of an arena, its id and
// length in one word and its bytes right after; the table is a flat array
// of 8-byte (hash tag, entry) slots, open addressing, at most half full. A
// lookup touches a slot and an entry, compares bytes only when 32 more bits
// of the hash match, and allocates nothing.
class Interner {
 public:
  // A table of `slots` slots at first (a power of two, at least 2), which
  // grows as texts come. Few slots let tests give two texts one start.
  explicit Interner(size_t slots = 1024) : slots_(slots, Slot{0, 0}) {
    assert(slots >= 2 && (slots & (slots - 1)) == 0);
  }

  uint32_t id(std::string_view text) { return id(text, hash(text)); }

  // The id of `text`, if it has one.
  std::optional<uint32_t> find(std::string_view text) const {
    return find(text, hash(text));
  }

  // The hash a lookup of `text` starts from.
  static uint64_t hash(std::string_view text);

  // The same lookups with `h`, which must be `hash(text)`, taken earlier.
  uint32_t id(std::string_view text, uint64_t h);
  std::optional<uint32_t> find(std::string_view text, uint64_t h) const;

  // Starts loading, into the caches, the slot that a lookup of a text whose
  // hash is `h` reads first; and once that slot is there, the entry it
  // leads to. Lookups of texts in no order miss the caches at each step;
  // started far enough ahead, these hide that wait.
  void prefetch_slot(uint64_t h) const {
    base::prefetch_read(&slots_[h & (slots_.size() - 1)]);
  }
  void prefetch_entry(uint64_t h) const;

  // Valid until the next call of `id`, which may move the texts.
  std::string_view text(uint32_t id) const { return text_at(entries_[id]); }
  size_t size() const { return entries_.size(); }

  // Empty again, with a table of the default size.
  void clear() { *this = Interner(); }

 private:
  struct Slot {
    uint32_t tag;    // the high half of the text's hash
    uint32_t entry;  // the entry's first word in `arena_`; 0: a free slot
  };

  static uint32_t tag_of(uint64_t h) { return static_cast<uint32_t>(h >> 32); }
  std::string_view text_at(uint32_t entry) const;
  // The first slot from the start of hash `h` on that is free or that
  // `match(slot)` accepts.
  template <typename Match>
  size_t probe(uint64_t h, Match match) const;
  // The slot that holds `text`, whose hash is `h`, or the free slot where
  // it would go.
  size_t slot_of(std::string_view text, uint64_t h) const;
  // Adds the entry of `text` as `id` and returns its first word.
  uint32_t add_entry(std::string_view text, uint32_t id);
  void grow();

  std::vector<Slot> slots_;
  // Entries, each a word (id, length) and the text padded to whole words;
  // word 0 is unused, so that no entry starts there.
  std::vector<uint64_t> arena_ = std::vector<uint64_t>(1);
  std::vector<uint32_t> entries_;  // by id
};

}  // namespace chains

#endif  // SRC_CHAINS_INTERNER_H_
