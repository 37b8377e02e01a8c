#include "stats/association.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace stats {
namespace {

// Hand-computed values of every measure on tables that pin down its
// corners: independence, complete association, a single joint observation
// among very many, an empty cell and a full margin.
struct Case {
  const char* what;
  Contingency t;
  double g2, pmi, npmi, t_score, chi2, signed_chi2, dice, jaccard, ps, freq,
      lift10;
};

const double kLog2Of20 = std::log2(20.0);

const Case kCases[] = {
    {"independent: k = E",
     {10, 100, 100, 1000},
     0,
     0,
     0,
     0,
     0,
     0,
     0.1,
     10.0 / 190,
     -10,
     0.01,
     1},
    {"complete association: k = n_row = n_col",
     {5, 5, 5, 100},
     39.7030486691745,
     kLog2Of20,
     1,
     4.75 / std::sqrt(5.0),
     100,
     100,
     1,
     1,
     5 * (kLog2Of20 - 1),
     0.05,
     // (5 + 10·0.05) / (5 + 10) / 0.05
     5.5 / 15 / 0.05},
    {"k = 1 among 10^12",
     {1, 1, 1, 1000000000000},
     57.26222003301878,
     std::log2(1e12),
     1,
     1 - 1e-12,
     1e12,
     1e12,
     1,
     1,
     std::log2(1e12) - 1,
     1e-12,
     (1 + 10e-12) / 11 / 1e-12},
    {"never together: k = 0",
     {0, 10, 10, 100},
     2.226817426543901,
     -std::numeric_limits<double>::infinity(),
     -1,
     0,
     100.0 * 100 * 100 / (10 * 10 * 90 * 90),
     -100.0 * 100 * 100 / (10 * 10 * 90 * 90),
     0,
     0,
     0,
     0,
     // (0 + 10·0.1) / (10 + 10) / 0.1
     0.5},
    // Every measure with a direction turns negative while k > 0; χ² stays
    // positive. The margins differ, so lift's row and column cannot be
    // swapped unseen.
    {"repulsion: 0 < k < E",
     {2, 40, 50, 100},
     // 2 (2 ln(2/20) + 38 ln(38/20) + 48 ln(48/30) + 12 ln(12/30))
     62.69992581973672,
     -std::log2(10.0),
     -std::log2(10.0) / std::log2(50.0),
     -18 / std::sqrt(2.0),
     // 100 (2·12 − 38·48)² / (40·50·60·50)
     54,
     -54,
     4.0 / 90,
     2.0 / 88,
     2 * (-std::log2(10.0) - 1),
     0.02,
     // (2 + 10·0.5) / (40 + 10) / 0.5
     0.28},
    {"full column margin",
     {10, 10, 100, 100},
     0,
     0,
     0,
     0,
     0,
     0,
     20.0 / 110,
     0.1,
     -10,
     0.1,
     1},
};

void ExpectNear(double expected, double actual, const char* measure,
                const char* what) {
  if (std::isinf(expected)) {
    EXPECT_EQ(expected, actual) << measure << ", " << what;
    return;
  }
  // 1e-4 relative: G² of k = 1 among 10^12 loses digits in its last cell,
  // ln(n / (n − 1)) with a ratio rounded to a double.
  EXPECT_NEAR(expected, actual, 1e-12 + 1e-4 * std::fabs(expected))
      << measure << ", " << what;
}

TEST(Association, HandComputedTables) {
  for (const Case& c : kCases) {
    ExpectNear(c.g2, g2(c.t), "g2", c.what);
    ExpectNear(c.pmi, pmi(c.t), "pmi", c.what);
    ExpectNear(c.npmi, npmi(c.t), "npmi", c.what);
    ExpectNear(c.t_score, student_t(c.t), "t", c.what);
    ExpectNear(c.chi2, chi2(c.t), "chi2", c.what);
    ExpectNear(c.signed_chi2, signed_chi2(c.t), "signed chi2", c.what);
    ExpectNear(c.dice, dice(c.t), "dice", c.what);
    ExpectNear(c.jaccard, jaccard(c.t), "jaccard", c.what);
    ExpectNear(c.ps, poisson_stirling(c.t), "poisson-stirling", c.what);
    ExpectNear(c.freq, raw_frequency(c.t), "freq", c.what);
    ExpectNear(c.lift10, lift(c.t, 10), "lift", c.what);
  }
}

// A column event present in every observation says nothing about any row
// event: its lift is 1 and its NPMI 0 whatever the row.
TEST(Association, ColumnInEveryObservationIsNeutral) {
  for (const uint64_t n_row : {1, 7, 100}) {
    const Contingency t{n_row, n_row, 100, 100};
    EXPECT_DOUBLE_EQ(1.0, lift(t, 10)) << n_row;
    EXPECT_DOUBLE_EQ(0.0, npmi(t)) << n_row;
  }
}

// χ²'s determinant stays exact where the products of the cells pass 2^64.
TEST(Association, Chi2OfHugeCountsKeepsItsDigits) {
  const uint64_t n = uint64_t{1} << 40;
  const Contingency independent{uint64_t{1} << 20, uint64_t{1} << 30,
                                uint64_t{1} << 30, n};
  EXPECT_EQ(0.0, chi2(independent));
  const Contingency one_more{(uint64_t{1} << 20) + 1, uint64_t{1} << 30,
                             uint64_t{1} << 30, n};
  EXPECT_GT(chi2(one_more), 0.0);
  EXPECT_GT(signed_chi2(one_more), 0.0);
}

TEST(G2, MatchesTheContingencyTable) {
  // Worked by hand: k=2, n_row=2, n_col=2, n=6.
  const double expected =
      2 * (2 * std::log(2 / (4.0 / 6)) + 4 * std::log(4 / (16.0 / 6)));
  EXPECT_DOUBLE_EQ(expected, g2({2, 2, 2, 6}));
  // Cells with nothing observed add nothing.
  EXPECT_DOUBLE_EQ(2 * 2 * std::log(2.0), g2({1, 1, 1, 2}));
  EXPECT_GE(g2({1, 50, 50, 2500}), 0.0);
}

TEST(G2, KeepsRowsAndColumnsApartWhenTheMarginalsDiffer) {
  // k=1, n_row=2, n_col=3, n=10:
  //   O11 = 1, O12 = n_row-k = 1, O21 = n_col-k = 2, O22 = n-n_row-n_col+k = 6
  //   E11 = 2*3/10 = 0.6, E12 = 2*7/10 = 1.4, E21 = 8*3/10 = 2.4,
  //   E22 = 8*7/10 = 5.6
  //   G² = 2 * (ln(1/0.6) + ln(1/1.4) + 2 ln(2/2.4) + 6 ln(6/5.6))
  //      = 2 * (0.510826 - 0.336472 - 0.364643 + 0.413958) = 0.447335
  // Swapping E12 and E21, or O12 and O21, gives 1.525328 instead.
  EXPECT_NEAR(0.447335, g2({1, 2, 3, 10}), 1e-6);
}

}  // namespace
}  // namespace stats
