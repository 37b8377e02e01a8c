#include "chains/entry_scores.h"

#include <gtest/gtest.h>

#include <cmath>

namespace chains {
namespace {

// An article that ends every chain (n_a = n) holds every chain of each of
// its terms (k = n_t): knowing the term tells nothing, so lift is 1 and
// NPMI 0, with any prior, and the term is not attracted.
TEST(EntryScores, AnArticleThatEndsEveryChainGivesLiftOneAndNpmiZero) {
  const struct {
    int64_t k;
    int64_t n;
  } cases[] = {{1, 1}, {1, 7}, {3, 7}, {7, 7}, {12, 1000}, {999, 1000}};
  for (const auto& c : cases) {
    for (const double prior : {0.0, 1.0, 10.0, 1e6}) {
      SCOPED_TRACE(testing::Message() << "k = n_t " << c.k << ", n_a = n "
                                      << c.n << ", prior " << prior);
      const ScoredEntry e = score_counts(c.k, c.k, c.n, c.n, prior);
      EXPECT_DOUBLE_EQ(1.0, e.lift);
      EXPECT_EQ(0.0, e.npmi);
      EXPECT_EQ(0.0, e.g2);
      EXPECT_DOUBLE_EQ(static_cast<double>(c.k), e.expected);
      EXPECT_FALSE(attracted(e));
    }
  }
}

// k against n_t·n_a / n, exactly: also where the expected count rounds to
// k in doubles.
TEST(EntryScores, AttractedComparesInWholeNumbers) {
  const int64_t big = int64_t{1} << 60;
  const struct {
    int64_t k, n_t, n_a, n;
    bool attracted;
  } cases[] = {
      {24, 30, 80, 100, false},    // k = E
      {25, 30, 80, 100, true},     // k = E + 1
      {5, 17, 80, 100, false},     // repelled
      {5, 5, 6, 100, true},        // rare and specific
      {3, 3, big - 1, big, true},  // E = 3 − 3/2^60, 3 in doubles
      {3, 3, big, big, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.k << " " << c.n_t << " " << c.n_a << " " << c.n);
    ScoredEntry e;
    e.k = c.k;
    e.n_t = c.n_t;
    e.n_a = c.n_a;
    e.n = c.n;
    EXPECT_EQ(c.attracted, attracted(e));
  }
}

// A popular article's generic term against a rare article's specific one,
// with the measures' own formulas worked by hand.
TEST(EntryScores, ScoresTheTableOfTermAndArticle) {
  // "rotate keys": 5 chains, all 5 at an article that ends 6 of 100.
  const ScoredEntry rare = score_counts(5, 5, 6, 100, 10);
  EXPECT_DOUBLE_EQ(0.3, rare.expected);
  EXPECT_NEAR(std::log2(5 / 0.3) / -std::log2(0.05), rare.npmi, 1e-12);
  EXPECT_NEAR((5 + 10 * 0.06) / (5 + 10) / 0.06, rare.lift, 1e-12);
  // 2 Σ o ln(o/e) over the cells 5, 0, 1, 94 against 0.3, 4.7, 5.7, 89.3.
  EXPECT_NEAR(2 * (5 * std::log(5 / 0.3) + std::log(1 / 5.7) +
                   94 * std::log(94 / 89.3)),
              rare.g2, 1e-9);
  // "install": 42 of its 48 chains at an article that ends 80 of 100.
  const ScoredEntry generic = score_counts(42, 48, 80, 100, 0);
  EXPECT_NEAR(42.0 / 48 / 0.8, generic.lift, 1e-12);
  EXPECT_LT(generic.g2, 10.83);
  EXPECT_LT(generic.npmi, 0.2);
}

}  // namespace
}  // namespace chains
