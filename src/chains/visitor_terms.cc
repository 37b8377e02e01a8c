#include "chains/visitor_terms.h"

namespace chains {

size_t VisitorTerms::hash(uint32_t visitor, uint32_t article, uint32_t term) {
  // Multiply-xorshift mixing, so that neighbouring ids spread over the table.
  uint64_t h = (uint64_t{visitor} << 32 | article) * 0x9E3779B97F4A7C15ull;
  h ^= (h >> 29) ^ term;
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<size_t>(h ^ (h >> 32));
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
