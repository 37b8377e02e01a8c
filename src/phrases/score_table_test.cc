#include "phrases/score_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "stats/association.h"

namespace phrases {
namespace {

constexpr std::string_view kHeader =
    "rank\tfirst\tsecond\tpair_count\tfirst_count\tsecond_count\ttokens\t"
    "expected\tg2\n";

// N = 21; sales 4, report 5, query 6, parser 4, cache 1, index 1.
constexpr std::string_view kText =
    "sales report sales report sales report query parser query cache index "
    "query parser query parser report query sales report query parser";

// Expected counts and G² computed apart from this code, in Python 3 with
// the 2x2 table of observed counts (n, ca-n, cb-n, N-ca-cb+n) and expected
// counts (row total * column total / N):
//   2*sum(o*math.log(o/e) for o, e in cells if o > 0)
// and printed with repr(), the shortest text that reads back as the double.
TEST(ScoreTable, ListsCountsExpectedCountAndG2OfEachRowInListOrder) {
  const Collocations coll =
      find_colloc(kText, LanguageData{}, nullptr, CollocOptions{.top = 4});
  const struct {
    std::vector<size_t> rows;
    std::string rows_text;
  } cases[] = {
      {{0, 1, 2, 3},
       "1\tsales\treport\t4\t4\t5\t21\t0.9523809523809523\t15.446309562131418\n"
       "2\tquery\tparser\t4\t6\t4\t21\t1.1428571428571428\t12.812163777975542\n"
       "3\tcache\tindex\t1\t1\t1\t21\t0.047619047619047616\t8.040651442224128\n"
       "4\treport\tquery\t3\t5\t6\t21\t1.4285714285714286\t"
       "2.954723964823851\n"},
      // Rows left out keep the ranks of the others.
      {{1, 3},
       "2\tquery\tparser\t4\t6\t4\t21\t1.1428571428571428\t12.812163777975542\n"
       "4\treport\tquery\t3\t5\t6\t21\t1.4285714285714286\t"
       "2.954723964823851\n"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.rows));
    EXPECT_EQ(std::string(kHeader) + c.rows_text, score_table(coll, c.rows));
  }
}

// Ranked by another measure, the table keeps G² and adds the measure's
// score in a last column named after it.
TEST(ScoreTable, AddsTheColumnOfTheMeasureRankedBy) {
  const struct {
    Measure measure;
    std::string_view column;
  } cases[] = {{Measure::pmi, "pmi"},
               {Measure::npmi, "npmi"},
               {Measure::t, "t"},
               {Measure::chi2, "chi2"},
               {Measure::dice, "dice"},
               {Measure::jaccard, "jaccard"},
               {Measure::poisson_stirling, "poisson_stirling"},
               {Measure::freq, "freq"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    const Collocations coll = find_colloc(kText, LanguageData{}, nullptr,
                                          CollocOptions{.measure = c.measure});
    std::vector<size_t> rows(coll.ranked.size());
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    std::istringstream table(score_table(coll, rows));
    std::string line;
    std::getline(table, line);
    EXPECT_EQ(std::string(kHeader.substr(0, kHeader.size() - 1)) + "\t" +
                  std::string(c.column),
              line);
    for (const Collocation& p : coll.ranked) {
      ASSERT_TRUE(std::getline(table, line));
      const stats::Contingency t{p.count, coll.counts[p.first],
                                 coll.counts[p.second], coll.total};
      const size_t last = line.rfind('\t');
      const size_t g2 = line.rfind('\t', last - 1);
      EXPECT_EQ(
          stats::g2(t),
          std::strtod(line.substr(g2 + 1, last - g2 - 1).c_str(), nullptr))
          << line;
      EXPECT_EQ(p.score, std::strtod(line.substr(last + 1).c_str(), nullptr))
          << line;
    }
  }
}

TEST(ScoreTable, WritesG2SoThatItReadsBackExactly) {
  const Collocations coll = find_colloc(kText, LanguageData{});
  std::vector<size_t> rows(coll.ranked.size());
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = i;
  std::istringstream table(score_table(coll, rows));
  std::string line;
  std::getline(table, line);  // the header
  for (const Collocation& c : coll.ranked) {
    ASSERT_TRUE(std::getline(table, line));
    const std::string g2 = line.substr(line.rfind('\t') + 1);
    EXPECT_EQ(c.score, std::strtod(g2.c_str(), nullptr)) << line;
  }
  EXPECT_FALSE(std::getline(table, line));
}

}  // namespace
}  // namespace phrases
