#include "chains/term_counts.h"

#include <algorithm>

#include "base/hash_mix.h"

namespace chains {

// New terms go to the front, in the chain's order; terms already present go
// to the end, also in the chain's order.
void TermCounts::add_chain(const std::vector<uint32_t>& distinct) {
  if ((size_ + distinct.size()) * 2 > slots_.size()) {
    grow(size_ + distinct.size());
  }
  int64_t fresh = 0;
  for (const uint32_t term : distinct) {
    fresh += slots_[slot_of(term)].count == 0 ? 1 : 0;
  }
  int64_t next_first = first_place_ - fresh;
  for (const uint32_t term : distinct) {
    Slot& slot = slots_[slot_of(term)];
    if (slot.count == 0) {
      slot = {next_first++, 1, term};
      ++size_;
    } else {
      slot.place = ++last_place_;
      ++slot.count;
    }
  }
  first_place_ -= fresh;
}

void TermCounts::restore(const std::vector<Placed>& terms, int64_t first_place,
                         int64_t last_place, int64_t ends) {
  *this = TermCounts();
  grow(terms.size());
  for (const Placed& t : terms) {
    slots_[slot_of(t.term)] = {t.place, t.count, t.term};
  }
  size_ = terms.size();
  first_place_ = first_place;
  last_place_ = last_place;
  ends_ = ends;
}

void TermCounts::remove(uint32_t term, int64_t n) {
  if (slots_.empty()) return;
  const size_t i = slot_of(term);
  if (slots_[i].count == 0) return;
  slots_[i].count -= n;
  if (slots_[i].count <= 0) free_slot(i);
}

int64_t TermCounts::count(uint32_t term) const {
  if (slots_.empty()) return 0;
  return slots_[slot_of(term)].count;
}

void TermCounts::remove(uint32_t term) {
  if (slots_.empty()) return;
  const size_t i = slot_of(term);
  if (slots_[i].count != 0) free_slot(i);
}

// The terms placed after the freed slot, up to the next free one, are placed
// again, so that no lookup stops at the hole before reaching its term.
void TermCounts::free_slot(size_t freed) {
  slots_[freed].count = 0;
  --size_;
  const size_t mask = slots_.size() - 1;
  for (size_t i = (freed + 1) & mask; slots_[i].count != 0;
       i = (i + 1) & mask) {
    const Slot moved = slots_[i];
    slots_[i].count = 0;
    slots_[slot_of(moved.term)] = moved;
  }
}

size_t TermCounts::slot_of(uint32_t term) const {
  const size_t mask = slots_.size() - 1;
  // Fibonacci hashing spreads the dense term ids over the table.
  size_t i = (base::fibonacci_hash(term) >> 32) & mask;
  while (slots_[i].count != 0 && slots_[i].term != term) i = (i + 1) & mask;
  return i;
}

void TermCounts::grow(size_t terms) {
  size_t size = slots_.empty() ? 8 : slots_.size();
  while (size < 2 * terms) size *= 2;
  std::vector<Slot> old(size, Slot{0, 0, 0});
  old.swap(slots_);
  for (const Slot& s : old) {
    if (s.count != 0) slots_[slot_of(s.term)] = s;
  }
}

std::vector<const TermCounts::Slot*> TermCounts::in_order() const {
  std::vector<const Slot*> order;
  order.reserve(size_);
  for (const Slot& s : slots_) {
    if (s.count != 0) order.push_back(&s);
  }
  std::sort(order.begin(), order.end(),
            [](const Slot* a, const Slot* b) { return a->place < b->place; });
  return order;
}

}  // namespace chains
