// The collocation finder: two-word collocations ranked by Dunning's
// log-likelihood ratio, or by another association measure.

#ifndef SRC_PHRASES_COLLOC_H_
#define SRC_PHRASES_COLLOC_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "phrases/excluded_pairs.h"
#include "phrases/language_data.h"
#include "phrases/measure.h"
#include "phrases/pair_counts.h"

namespace phrases {

// One ranked pair: indices into `Collocations::words`, its score by the
// measure it was ranked by (G² unless `CollocOptions::measure` names
// another) and the number of places where it stands.
struct Collocation {
  double score;
  uint32_t first;
  uint32_t second;
  uint32_t count = 0;
};

// How many pairs each filter let through, in the order they apply, counted
// by the ranking itself.
struct FilterTally {
  uint64_t pairs = 0;          // distinct pairs counted in the text
  uint64_t candidates = 0;     // past the word filter and the excluded pairs
  uint64_t by_count = 0;       // past the least count too
  uint64_t by_score = 0;       // past the least score too
  uint64_t by_attraction = 0;  // past the attraction filter too
  // With `CollocOptions::score_histogram`: the candidates by the bin of
  // their score (see `score_bin`), bin b at index b + kHistogramMiddle.
  static constexpr int kHistogramMiddle = 64;
  std::vector<uint64_t> histogram;
};

// The histogram bin of `score`: floor(log2(1 + score)), and below 0 the
// same of -score, negated and less one, so bins widen away from 0.
int score_bin(double score);
// The least score of bin `bin`.
double bin_floor(int bin);

// Pairs best first. `words` holds every distinct token of the text, in order
// of first appearance, as views into `storage` (or into other storage that
// outlives the value, when built by hand). Move-only, since a copy's views
// would point into the original.
struct Collocations {
  Collocations() = default;
  Collocations(Collocations&&) = default;
  Collocations& operator=(Collocations&&) = default;
  Collocations(const Collocations&) = delete;
  Collocations& operator=(const Collocations&) = delete;

  std::vector<char> storage;
  std::vector<std::string_view> words;
  std::vector<uint64_t> counts;  // occurrences of each word, if known
  uint64_t total = 0;            // tokens of the text
  std::vector<Collocation> ranked;
  Measure measure = Measure::g2;  // what `Collocation::score` holds
  FilterTally tally;

  std::string_view first(const Collocation& c) const { return words[c.first]; }
  std::string_view second(const Collocation& c) const {
    return words[c.second];
  }
};

// Which pairs the finder counts and keeps. The default keeps every pair that
// passes the word and pair filters.
struct CollocOptions {
  // Count a pair only where its words stand at most one byte apart (see
  // `count_tokens`).
  bool adjacent_only = false;
  // Keep pairs seen at least this often.
  uint64_t min_count = 0;
  // Rank by this measure, best first; among equal scores the order is that
  // of G² (see `find_colloc`). `min_score` and `top` then go by it too.
  Measure measure = Measure::g2;
  // Keep pairs whose score is at least this.
  std::optional<double> min_score = std::nullopt;
  // Keep only pairs seen more often than expected, n > ca * cb / N.
  bool attraction = false;
  // Drop these pairs, each (first word, second word) as the tokens spell
  // it, like pairs the word filter drops.
  std::vector<WordPair> excluded = {};
  // After the other filters and the ranking, keep this many of the best.
  std::optional<uint64_t> top = std::nullopt;
  // Also count the candidates' scores into `FilterTally::histogram`.
  bool score_histogram = false;
};

// Told of each stage of a long run as it begins, in a few words with sizes
// ("counting 98.1 MB of cleaned text"); may be empty.
using StageFn = std::function<void(std::string_view stage)>;

// Finds the collocations of `text` with the stop words and sentence model of
// `language`.
//
// The text is split into sentences and each sentence into Treebank word
// tokens, which form one sequence. Every token is counted, and so is every
// pair of adjacent tokens. A pair is dropped when either word has fewer than
// three characters or is in `language.stop`, or when its first word occurs
// inside its second; word counts and the token total still include everything.
// The remaining pairs are scored with G² (`stats::g2`) and sorted by score,
// highest first. Pairs with equal scores are ordered by the first appearance
// of their first word, then of their second word, so the result depends on
// the text alone. With another `options.measure`, pairs are scored and
// sorted by it, and pairs with equal scores keep the order above: G²
// first, then the first appearances. `options` then count only adjacent pairs
// and drop pairs by count, score, attraction and name, and last keep the `top`
// best; word counts and the token total always cover every token.
Collocations find_colloc(std::string_view text, const LanguageData& language,
                         const StageFn& stage = nullptr,
                         const CollocOptions& options = {});

// The ranking half of `find_colloc`, from the counts of a text: filters,
// scores and ranks its pairs with the stop words `stop`. The counts are
// spent; their pairs are freed before the ranking.
Collocations rank_colloc(TokenCounts counts,
                         const std::vector<std::string>& stop,
                         const StageFn& stage = nullptr,
                         const CollocOptions& options = {});

}  // namespace phrases

#endif  // SRC_PHRASES_COLLOC_H_
