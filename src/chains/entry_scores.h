// How strongly each (article, term) of a chain pass is associated: the
// counts of its 2×2 table over completed chains and the scores that band it.

#ifndef SRC_CHAINS_ENTRY_SCORES_H_
#define SRC_CHAINS_ENTRY_SCORES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chains/mappings.h"
#include "chains/term_counts.h"

namespace chains {

// Which association score bands the terms (see stats/association.h).
enum class ChainScore { kG2, kNpmi, kLift };

// One (article, term) with its table: of `n` completed chains, `n_t` held
// the term, `n_a` ended at the article and `k` did both. With visitors
// counted, each count is of distinct (visitor, article) pairs instead.
struct ScoredEntry {
  std::string article;
  std::string term;
  int64_t k = 0;
  int64_t n_t = 0;
  int64_t n_a = 0;
  int64_t n = 0;
  double expected = 0;  // n_t·n_a / n
  double g2 = 0;
  double npmi = 0;
  double lift = 0;
  // The band it reached: "conceptTermsLowFreq" or "conceptTermsHighFreq".
  std::string band;
};

// The score `which` of `e`.
inline double score_of(const ScoredEntry& e, ChainScore which) {
  switch (which) {
    case ChainScore::kG2:
      return e.g2;
    case ChainScore::kNpmi:
      return e.npmi;
    case ChainScore::kLift:
      return e.lift;
  }
  return e.g2;
}

// The bounds a score bands with when none are given: {min, high}. G²'s
// 10.83 is p < 0.001 at one degree of freedom. NPMI 0.2 and lift 2 keep a
// term clearly tied to the article (lift: twice the article's base rate);
// 0.5 and 5 leave the high band to terms that nearly always lead there.
struct ScoreBounds {
  double min_score;
  double high_score;
};
constexpr ScoreBounds default_bounds(ChainScore which) {
  switch (which) {
    case ChainScore::kG2:
      return {10.83, 30};
    case ChainScore::kNpmi:
      return {0.2, 0.5};
    case ChainScore::kLift:
      return {2, 5};
  }
  return {10.83, 30};
}

// How the terms are banded by score: a term enters a band when it was
// counted at least `min_count` times, more often than expected, and its
// score reaches `min_score`; it is high from `high_score` on.
struct ScoreRule {
  ChainScore score = ChainScore::kG2;
  int64_t min_count = 2;
  double min_score = default_bounds(ChainScore::kG2).min_score;
  double high_score = default_bounds(ChainScore::kG2).high_score;
  // The weight μ of lift's prior (see stats::lift).
  double prior = 10;
};

// "g2", "npmi" or "lift"; nullopt for any other name.
std::optional<ChainScore> chain_score_named(std::string_view name);

// The table (k, n_t, n_a, n) with its expected count and its scores, lift
// with the prior `prior`; article, term and band are left empty.
ScoredEntry score_counts(int64_t k, int64_t n_t, int64_t n_a, int64_t n,
                         double prior);

// Whether the term was counted more often than the article's share of the
// chains predicts: k > n_t·n_a / n, compared in whole numbers.
bool attracted(const ScoredEntry& e);

// n_t of each term: the sum of its counts over the articles of `counts`,
// by term id; `term_ids` is the number of ids.
std::vector<int64_t> term_totals(const OrderedMap<TermCounts>& counts,
                                 size_t term_ids);

// n: the sum of the articles' ends.
int64_t total_ends(const OrderedMap<TermCounts>& counts);

}  // namespace chains

#endif  // SRC_CHAINS_ENTRY_SCORES_H_
