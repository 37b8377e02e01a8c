#include "phrases/colloc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "stats/association.h"

namespace phrases {
namespace {

// "first second," for each ranked pair, best first.
std::string joined_pairs(const Collocations& coll) {
  std::string pairs;
  for (const Collocation& p : coll.ranked) {
    pairs.append(coll.first(p)).append(" ").append(coll.second(p));
    pairs.append(",");
  }
  return pairs;
}

// Runs the finder with a stop-word list of the test's choosing.
class FindColloc : public testing::Test {
 protected:
  // "first second score" lines, best first, scores to four decimals.
  std::string ranked(std::string_view text) const {
    const Collocations c = find_colloc(text, LanguageData{stop, {}});
    std::string out;
    char score[32];
    for (const Collocation& p : c.ranked) {
      std::snprintf(score, sizeof score, "%.4f", p.score);
      out.append(c.first(p)).append(" ").append(c.second(p));
      out.append(" ").append(score).append("\n");
    }
    return out;
  }

  std::vector<std::string> stop;
};

TEST_F(FindColloc, RanksPairsByLogLikelihood) {
  stop = {};
  const struct {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"search index search index query parser",
       "search index 7.6382\n"
       "query parser 5.4067\n"
       "index query 2.6341\n"
       "index search 0.3669\n"},
      {"i don't know", "n't know 4.4987\n"},
      // A pair seen once can outrank a pair seen twice.
      {"query cache query cache search index query",
       "search index 5.7416\n"
       "query cache 4.5567\n"
       "cache search 2.9690\n"
       "index query 1.9225\n"
       "cache query 0.0580\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, ranked(c.text));
  }
}

TEST_F(FindColloc, FiltersWordsAndPairsButCountsEveryToken) {
  stop = {"the", "don't", "index"};
  const struct {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"", ""},
      {"     ", ""},
      {"lonely", ""},
      // Removed words leave a gap; no pair closes over it.
      {"index of terms", ""},
      {"search of terms", ""},
      {"data data", ""},
      // The first word inside the second removes the pair, not the reverse.
      {"data database", ""},
      {"log catalog", ""},
      {"database data", "database data 2.7726\n"},
      // A contraction in the list does not remove its pieces.
      {"don't know", "n't know 3.8191\n"},
      // No case folding: INDEX is not the stop word index.
      {"INDEX query", "INDEX query 2.7726\n"},
      // Lengths count characters, not bytes.
      {"\xc3\xa9\xc3\xa9\xc3\xa9 word",
       "\xc3\xa9\xc3\xa9\xc3\xa9 word 2.7726\n"},
      {"\xc3\xa9\xc3\xa9 word", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, ranked(c.text));
  }
}

TEST_F(FindColloc, FilteredWordsStillWeighInTheScores) {
  stop = {"the"};
  // Without "the" these pairs score 7.6382, 5.4067 and 2.6341.
  EXPECT_EQ(
      "search index 8.3758\n"
      "query parser 5.7416\n"
      "index query 2.9690\n",
      ranked("search index the search index query parser"));
}

TEST_F(FindColloc, ListsEachPairOnceAndBreaksTiesByFirstAppearance) {
  stop = {};
  EXPECT_EQ(
      "delta alpha 5.0040\n"
      "alpha beta 5.0040\n"
      "gamma delta 2.2314\n"
      "beta gamma 2.2314\n",
      ranked("gamma delta alpha beta gamma"))
      << "equal scores keep the order in which their first words appeared";
  const Collocations c =
      find_colloc("fast search fast search fast search", LanguageData{});
  ASSERT_EQ(2u, c.ranked.size());
  EXPECT_EQ("fast", c.first(c.ranked[0]));
  EXPECT_EQ("search", c.second(c.ranked[0]));
}

TEST_F(FindColloc, CountsPairsAcrossSentences) {
  stop = {};
  // The ellipsis ends the first sentence; its token pairs with the next one.
  EXPECT_EQ(
      "Wait ... 4.4987\n"
      "... What 4.4987\n"
      "What now 4.4987\n",
      ranked("Wait... What now"));
}

// N = 21; sales 4, report 5, query 6, parser 4, cache 1, index 1. Pair
// counts, expected counts (ca * cb / N) and G², best first:
//   sales report   4  0.952  15.4463
//   query parser   4  1.143  12.8122
//   cache index    1  0.048   8.0407
//   report query   3  1.429   2.9547
//   query cache    1  0.286   2.6339  (tie: query appeared before index)
//   index query    1  0.286   2.6339
//   report sales   2  0.952   1.6636
//   parser query   2  1.143   1.0319
//   query sales    1  1.143   0.0315  (seen less often than expected)
//   parser report  1  0.952   0.0038
constexpr std::string_view kOptionsText =
    "sales report sales report sales report query parser query cache index "
    "query parser query parser report query sales report query parser";

TEST_F(FindColloc, OptionsFilterByCountScoreAndAttractionThenKeepTheTop) {
  stop = {};
  using Opt = CollocOptions;
  const std::string_view all =
      "sales report,query parser,cache index,report query,query cache,"
      "index query,report sales,parser query,query sales,parser report,";
  const struct {
    std::string_view name;
    CollocOptions options;
    std::string_view expected;
  } cases[] = {
      {"none", {}, all},
      {"min-count 0 and 1 keep all", Opt{.min_count = 1}, all},
      {"min-count 2", Opt{.min_count = 2},
       "sales report,query parser,report query,report sales,parser query,"},
      {"min-count 4", Opt{.min_count = 4}, "sales report,query parser,"},
      {"min-count 5", Opt{.min_count = 5}, ""},
      {"min-score 10.83", Opt{.min_score = 10.83},
       "sales report,query parser,"},
      {"min-score 0 keeps all", Opt{.min_score = 0}, all},
      {"min-score at a tie keeps both",
       Opt{.min_score = stats::g2({1, 6, 1, 21})},
       "sales report,query parser,cache index,report query,query cache,"
       "index query,"},
      {"attraction", Opt{.attraction = true},
       "sales report,query parser,cache index,report query,query cache,"
       "index query,report sales,parser query,parser report,"},
      {"top 3", Opt{.top = 3}, "sales report,query parser,cache index,"},
      {"top 5 cuts a tie in its order", Opt{.top = 5},
       "sales report,query parser,cache index,report query,query cache,"},
      {"top 0", Opt{.top = 0}, ""},
      {"top beyond the pairs", Opt{.top = 100}, all},
      {"top comes after the other filters", Opt{.min_count = 2, .top = 4},
       "sales report,query parser,report query,report sales,"},
      {"all filters",
       Opt{.min_count = 2, .min_score = 1, .attraction = true, .top = 3},
       "sales report,query parser,report query,"},
      {"excluded pairs go one way only; absent words change nothing",
       Opt{.excluded = {{"parser", "query"}, {"absent", "words"}}},
       "sales report,query parser,cache index,report query,query cache,"
       "index query,report sales,query sales,parser report,"},
      {"top comes after the excluded pairs",
       Opt{.excluded = {{"sales", "report"}, {"report", "query"}}, .top = 3},
       "query parser,cache index,query cache,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Collocations coll =
        find_colloc(kOptionsText, LanguageData{stop, {}}, nullptr, c.options);
    EXPECT_EQ(c.expected, joined_pairs(coll));
    EXPECT_EQ(21u, coll.total) << "filters never change the counts";
  }
}

// kOptionsText ranked by other measures. By count (freq) the ties are many:
// report sales and parser query (2 each) go by G², 1.6636 before 1.0319;
// query cache and index query (1 each, G² 2.6339 each) by first appearance.
// By Dice, 2k / (ca + cb): cache index 1, sales report 8/9, query parser
// 8/10, report query 6/11, report sales 4/9, parser query 4/10, query cache
// and index query 2/7, parser report 2/9, query sales 2/10.
TEST_F(FindColloc, RanksByTheMeasureChosenWithTiesInTheOrderOfG2) {
  stop = {};
  using Opt = CollocOptions;
  const std::string_view by_freq =
      "sales report,query parser,report query,report sales,parser query,"
      "cache index,query cache,index query,query sales,parser report,";
  const std::string_view by_dice =
      "cache index,sales report,query parser,report query,report sales,"
      "parser query,query cache,index query,parser report,query sales,";
  const struct {
    std::string_view name;
    CollocOptions options;
    std::string_view expected;
  } cases[] = {
      {"freq", Opt{.measure = Measure::freq}, by_freq},
      {"dice", Opt{.measure = Measure::dice}, by_dice},
      {"g2 named is the default", Opt{.measure = Measure::g2},
       "sales report,query parser,cache index,report query,query cache,"
       "index query,report sales,parser query,query sales,parser report,"},
      {"min-score compares the measure, a tie at it kept",
       Opt{.measure = Measure::dice, .min_score = 0.4},
       "cache index,sales report,query parser,report query,report sales,"
       "parser query,"},
      {"top keeps the best by the measure",
       Opt{.measure = Measure::dice, .top = 3},
       "cache index,sales report,query parser,"},
      {"top cuts a tie in the measure by G²",
       Opt{.measure = Measure::freq, .top = 4},
       "sales report,query parser,report query,report sales,"},
      {"the other filters stay as they are",
       Opt{.min_count = 2, .measure = Measure::dice, .attraction = true},
       "sales report,query parser,report query,report sales,parser query,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Collocations coll =
        find_colloc(kOptionsText, LanguageData{stop, {}}, nullptr, c.options);
    for (const Collocation& p : coll.ranked) {
      const stats::Contingency t{p.count, coll.counts[p.first],
                                 coll.counts[p.second], coll.total};
      EXPECT_EQ(measure_function(c.options.measure)(t), p.score)
          << "the score is the measure's";
    }
    EXPECT_EQ(c.expected, joined_pairs(coll));
    EXPECT_EQ(c.options.measure, coll.measure);
  }
}

// N = 6; alpha 3, beta 2, gamma 1. "beta alpha" is seen once, exactly as
// often as expected (2 * 3 / 6 = 1): not more, so attraction drops it.
TEST_F(FindColloc, AttractionDropsAPairSeenExactlyAsOftenAsExpected) {
  stop = {};
  const std::string_view text = "alpha beta alpha beta gamma alpha";
  ASSERT_NE(std::string::npos, ranked(text).find("beta alpha "));
  const Collocations coll = find_colloc(text, LanguageData{stop, {}}, nullptr,
                                        CollocOptions{.attraction = true});
  EXPECT_EQ("alpha beta,beta gamma,gamma alpha,", joined_pairs(coll));
}

// Each filter's tally is what a run with the filters up to it keeps, so a
// report built from the tallies shows what the filters did.
TEST(FilterTally, CountsWhatEachFilterKept) {
  const std::string text =
      "sales report. sales report. sales report. sales report. query parser. "
      "query parser. query parser. query parser. the sales team met. "
      "sales team. sales team. report query. data source. data source.";
  const LanguageData language{{"the"}, {}};
  const auto kept = [&](const CollocOptions& o) {
    return find_colloc(text, language, nullptr, o).ranked.size();
  };
  for (const CollocOptions& o :
       {CollocOptions{},
        CollocOptions{.min_count = 2, .min_score = 5.0, .attraction = true},
        CollocOptions{.min_count = 3, .top = 1},
        CollocOptions{.min_score = 100.0}}) {
    const Collocations coll = find_colloc(text, language, nullptr, o);
    const FilterTally& t = coll.tally;
    EXPECT_EQ(kept({}), t.candidates);
    EXPECT_EQ(kept({.min_count = o.min_count}), t.by_count);
    EXPECT_EQ(kept({.min_count = o.min_count, .min_score = o.min_score}),
              t.by_score);
    EXPECT_EQ(kept({.min_count = o.min_count,
                    .min_score = o.min_score,
                    .attraction = o.attraction}),
              t.by_attraction);
    EXPECT_LE(coll.ranked.size(), t.by_attraction);
    EXPECT_LT(t.candidates, t.pairs);  // "the sales" fails the word filter
  }
}

// With a histogram asked for, every candidate is in one bin, the bin its
// score falls in.
TEST(FilterTally, BinsEveryCandidateScore) {
  const std::string text = "sales report. sales report. query parser. data.";
  const Collocations coll = find_colloc(text, LanguageData{{}, {}}, nullptr,
                                        {.score_histogram = true});
  uint64_t binned = 0;
  for (const uint64_t n : coll.tally.histogram) binned += n;
  EXPECT_EQ(coll.tally.candidates, binned);
  for (const Collocation& c : coll.ranked) {
    const int bin = score_bin(c.score);
    EXPECT_LE(bin_floor(bin), c.score);
    EXPECT_LT(c.score, bin_floor(bin + 1));
  }
  EXPECT_EQ(-1, score_bin(-0.5));
  EXPECT_EQ(0, score_bin(0.5));
  EXPECT_EQ(3, score_bin(7.0));
  EXPECT_TRUE(find_colloc(text, LanguageData{{}, {}}).tally.histogram.empty());
}

}  // namespace
}  // namespace phrases
