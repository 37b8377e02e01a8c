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
// order). Done in place, a chain costs time in its own length only, not in
// the number of terms the article has gathered.
class TermCounts {
 public:
  // Counts one completed chain of distinct terms.
  void add_chain(const std::vector<uint32_t>& distinct);

  // The count of `term`, 0 if absent.
  int64_t count(uint32_t term) const;

  size_t size() const { return nodes_.size(); }

  // Calls f(term, count) in order.
  template <typename F>
  void for_each(F f) const {
    for (int32_t i = head_; i != kNone; i = nodes_[i].next) {
      f(nodes_[i].term, nodes_[i].count);
    }
  }

 private:
  static constexpr int32_t kNone = -1;
  struct Node {
    uint32_t term;
    int32_t prev;
    int32_t next;
    int64_t count;
  };
  // A slot of the index: a term and its node, `node` kNone when free.
  struct Slot {
    uint32_t term = 0;
    int32_t node = kNone;
  };

  // The slot that holds `term`, or the free slot where it would go.
  size_t slot_of(uint32_t term) const;
  // Makes the index hold `terms` terms at most half full.
  void grow_index(size_t terms);
  void unlink(int32_t i);
  // Links node `i` in before `next` (kNone: at the end).
  void link_before(int32_t i, int32_t next);

  std::vector<Node> nodes_;
  // Open addressing over a power-of-two table at most half full: most
  // articles gather few terms, and a lookup should cost one cache line.
  std::vector<Slot> index_;
  int32_t head_ = kNone;
  int32_t tail_ = kNone;
};

}  // namespace chains

#endif  // SRC_CHAINS_TERM_COUNTS_H_
