// How strongly each (article, term) of a chain pass is associated: the
// counts of its 2×2 table over completed chains and the scores that band it.

#ifndef SRC_CHAINS_ENTRY_SCORES_H_
#define SRC_CHAINS_ENTRY_SCORES_H_

#include <cstdint>
#include <string>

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

}  // namespace chains

#endif  // SRC_CHAINS_ENTRY_SCORES_H_
