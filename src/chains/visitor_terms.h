// Which (visitor, article, term) triples have been counted.

#ifndef SRC_CHAINS_VISITOR_TERMS_H_
#define SRC_CHAINS_VISITOR_TERMS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace chains {

// A set of (visitor, article, term) ids, for counting a term once per
// visitor per article. A flat open-addressing table of 12-byte slots: no
// allocation per entry, one probe sequence per lookup.
class VisitorTerms {
 public:
  // Adds the triple; false if it was already there.
  bool insert(uint32_t visitor, uint32_t article, uint32_t term);

  size_t size() const { return size_; }

  // Calls f(visitor, article, term) for each triple, in no order.
  template <typename F>
  void for_each(F f) const {
    for (const Slot& s : slots_) {
      if (s.visitor != kEmpty) f(s.visitor, s.article, s.term);
    }
  }
  void clear() { *this = VisitorTerms(); }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint32_t visitor = kEmpty;
    uint32_t article = 0;
    uint32_t term = 0;
  };

  static size_t hash(uint32_t visitor, uint32_t article, uint32_t term);
  void grow();

  std::vector<Slot> slots_ = std::vector<Slot>(1024);
  size_t size_ = 0;
};

}  // namespace chains

#endif  // SRC_CHAINS_VISITOR_TERMS_H_
