#include "chains/term_counts.h"

namespace chains {

// New terms go to the front, in the chain's order; terms already present go
// to the end, also in the chain's order. A present term moved to the end may
// be the one the new terms were to precede, so each new term follows the
// previous new one instead.
void TermCounts::add_chain(const std::vector<uint32_t>& distinct) {
  const size_t most = nodes_.size() + distinct.size();
  if (most * 2 > index_.size()) grow_index(most);
  int32_t last_new = kNone;
  for (const uint32_t term : distinct) {
    Slot& slot = index_[slot_of(term)];
    if (slot.node != kNone) {
      ++nodes_[slot.node].count;
      unlink(slot.node);
      link_before(slot.node, kNone);
      continue;
    }
    const auto i = static_cast<int32_t>(nodes_.size());
    nodes_.push_back({term, kNone, kNone, 1});
    slot = {term, i};
    link_before(i, last_new == kNone ? head_ : nodes_[last_new].next);
    last_new = i;
  }
}

int64_t TermCounts::count(uint32_t term) const {
  if (index_.empty()) return 0;
  const Slot& slot = index_[slot_of(term)];
  return slot.node == kNone ? 0 : nodes_[slot.node].count;
}

size_t TermCounts::slot_of(uint32_t term) const {
  const size_t mask = index_.size() - 1;
  // Fibonacci hashing spreads the dense term ids over the table.
  size_t i = (uint64_t{term} * 0x9E3779B97F4A7C15ull >> 32) & mask;
  while (index_[i].node != kNone && index_[i].term != term) i = (i + 1) & mask;
  return i;
}

void TermCounts::grow_index(size_t terms) {
  size_t size = index_.empty() ? 8 : index_.size();
  while (size < 2 * terms) size *= 2;
  index_.assign(size, Slot());
  for (size_t n = 0; n < nodes_.size(); ++n) {
    index_[slot_of(nodes_[n].term)] = {nodes_[n].term, static_cast<int32_t>(n)};
  }
}

void TermCounts::unlink(int32_t i) {
  Node& n = nodes_[i];
  (n.prev == kNone ? head_ : nodes_[n.prev].next) = n.next;
  (n.next == kNone ? tail_ : nodes_[n.next].prev) = n.prev;
  n.prev = n.next = kNone;
}

void TermCounts::link_before(int32_t i, int32_t next) {
  Node& n = nodes_[i];
  n.next = next;
  n.prev = next == kNone ? tail_ : nodes_[next].prev;
  (n.prev == kNone ? head_ : nodes_[n.prev].next) = i;
  (next == kNone ? tail_ : nodes_[next].prev) = i;
}

}  // namespace chains
