#include "chains/visitor_terms.h"

#include "base/hash_mix.h"

namespace chains {

size_t VisitorTerms::hash(uint32_t visitor, uint32_t article, uint32_t term) {
  // Neighbouring ids spread over the table. The set is never walked in
  // table order, so the hash decides nothing but speed.
  return static_cast<size_t>(base::hash_mix(
      base::fibonacci_hash(uint64_t{visitor} << 32 | article), term));
}

bool VisitorTerms::insert(uint32_t visitor, uint32_t article, uint32_t term) {
  const size_t mask = slots_.size() - 1;
  size_t i = hash(visitor, article, term) & mask;
  for (; slots_[i].visitor != kEmpty; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.visitor == visitor && s.article == article && s.term == term) {
      return false;
    }
  }
  slots_[i] = {visitor, article, term};
  if (++size_ * 2 > slots_.size()) grow();
  return true;
}

void VisitorTerms::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.visitor == kEmpty) continue;
    size_t i = hash(s.visitor, s.article, s.term) & mask;
    while (slots_[i].visitor != kEmpty) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

}  // namespace chains
