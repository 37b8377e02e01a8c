#include "chains/visitor_terms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace chains {
namespace {

struct Triple {
  uint32_t visitor, article, term;
};

// Triples that differ in one id only, thousands of them, so that they meet
// in the table's slots and make it grow several times: each must be new
// once, and seen after that, however its neighbours were placed.
TEST(VisitorTerms, KeepsTriplesThatDifferInOneIdApartThroughGrowth) {
  constexpr uint32_t kTriples = 5000;
  const struct {
    const char* name;
    std::function<Triple(uint32_t)> triple;
  } cases[] = {
      {"terms of one visitor at one article",
       [](uint32_t i) {
         return Triple{7, 3, i};
       }},
      {"articles of one visitor and term",
       [](uint32_t i) {
         return Triple{7, i, 3};
       }},
      {"visitors of one article and term",
       [](uint32_t i) {
         return Triple{i, 3, 7};
       }},
      {"a cube of small ids",
       [](uint32_t i) {
         return Triple{i % 17, i / 17 % 17, i / 289};
       }},
      {"ids far apart",
       [](uint32_t i) {
         return Triple{i << 19, UINT32_MAX - i, i * 0x9E3779B9u};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VisitorTerms set;
    for (uint32_t i = 0; i < kTriples; ++i) {
      const Triple t = c.triple(i);
      ASSERT_TRUE(set.insert(t.visitor, t.article, t.term))
          << "new triple " << i << " taken for one already there";
      ASSERT_EQ(i + 1, set.size());
    }
    for (uint32_t i = 0; i < kTriples; ++i) {
      const Triple t = c.triple(i);
      ASSERT_FALSE(set.insert(t.visitor, t.article, t.term))
          << "triple " << i << " lost";
    }
    EXPECT_EQ(kTriples, set.size());
  }
}

TEST(VisitorTerms, ForgetsEverythingOnClear) {
  VisitorTerms set;
  for (uint32_t i = 0; i < 3000; ++i) set.insert(1, 2, i);
  set.clear();
  EXPECT_EQ(0u, set.size());
  EXPECT_TRUE(set.insert(1, 2, 0));
  EXPECT_TRUE(set.insert(1, 2, 2999));
  EXPECT_FALSE(set.insert(1, 2, 0));
  EXPECT_EQ(2u, set.size());
}

}  // namespace
}  // namespace chains
