#include "chains/term_counts.h"

namespace chains {

void TermCounts::add_chain(const std::vector<uint32_t>& distinct) {
  // New terms go to the front, in the chain's order; terms already present
  // go to the end, also in the chain's order.
  std::vector<int32_t> present;
  int32_t insert_before = head_;
  for (const uint32_t term : distinct) {
    const auto it = index_.find(term);
    if (it != index_.end()) {
      present.push_back(it->second);
      continue;
    }
    const auto i = static_cast<int32_t>(nodes_.size());
    nodes_.push_back({term, 1, kNone, kNone});
    index_.emplace(term, i);
    link_before(i, insert_before);
  }
  for (const int32_t i : present) {
    ++nodes_[i].count;
    unlink(i);
    link_before(i, kNone);
  }
}

int64_t TermCounts::count(uint32_t term) const {
  const auto it = index_.find(term);
  return it == index_.end() ? 0 : nodes_[it->second].count;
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
