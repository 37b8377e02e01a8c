// The counts of terms under one article.

#ifndef SRC_CHAINS_TERM_COUNTS_H_
#define SRC_CHAINS_TERM_COUNTS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace chains {

// Term id -> number of completed chains that held the term, in order.
//
// Adding a chain gives the counts and the order of
// `merge(counts of the chain, current counts, +)`: first the terms that only
// one side has (the chain's new terms, in its order, then those the chain
// leaves alone, in their order), then the terms both have (in the chain's
// order). A chain costs time in its own length only, not in the number of
// terms the article has gathered.
class TermCounts {
 public:
  // Counts one completed chain of distinct terms.
  void add_chain(const std::vector<uint32_t>& distinct);

  // The count of `term`, 0 if absent.
  int64_t count(uint32_t term) const;

  size_t size() const { return size_; }

  // Forgets `term` and its count, if present; the others keep their order.
  void remove(uint32_t term);

  // Counts one more chain that ended at the article (with visitors
  // counted, one more visitor): the article's margin, which the
  // association scores compare the term counts with. The pass keeps it;
  // adding a chain does not.
  void add_end() { ++ends_; }
  int64_t ends() const { return ends_; }

  // Calls f(term, count) in order.
  template <typename F>
  void for_each(F f) const {
    for (const Slot* s : in_order()) f(s->term, s->count);
  }

  // For a state kept between runs: each term's count with its place, in no
  // order, and the bounds of the places, from which `restore` makes the
  // same counts in the same order again.
  template <typename F>
  void for_each_placed(F f) const {
    for (const Slot& s : slots_) {
      if (s.count != 0) f(s.term, s.count, s.place);
    }
  }
  int64_t first_place() const { return first_place_; }
  int64_t last_place() const { return last_place_; }
  struct Placed {
    uint32_t term;
    int64_t count;
    int64_t place;
  };
  void restore(const std::vector<Placed>& terms, int64_t first_place,
               int64_t last_place, int64_t ends);

  // Takes `n` chains of `term` back out; a term whose count falls to 0 is
  // gone, and comes back as a new term. `remove_ends` takes ends back out.
  void remove(uint32_t term, int64_t n);
  void remove_ends(int64_t n) { ends_ -= n; }

 private:
  // The order is kept as a place per term: new terms take places before the
  // first, terms counted again places after the last. So a chain touches
  // only its own terms' slots, each holding all there is to know of its
  // term, and the order is sorted out once, when the counts are read.
  struct Slot {
    int64_t place;
    int64_t count;  // 0: a free slot
    uint32_t term;
  };

  // The slot that holds `term`, or the free slot where it would go.
  size_t slot_of(uint32_t term) const;
  // Makes the table hold `terms` terms at most half full.
  void grow(size_t terms);
  // Frees the slot at `i`, keeping every other term reachable.
  void free_slot(size_t i);
  std::vector<const Slot*> in_order() const;

  // Open addressing over a power-of-two table.
  std::vector<Slot> slots_;
  size_t size_ = 0;
  int64_t first_place_ = 0;
  int64_t last_place_ = 0;
  int64_t ends_ = 0;
};

}  // namespace chains

#endif  // SRC_CHAINS_TERM_COUNTS_H_
