// The collocation finder: two-word collocations ranked by Dunning's
// log-likelihood ratio.

#ifndef SRC_PHRASES_COLLOC_H_
#define SRC_PHRASES_COLLOC_H_

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "phrases/language_data.h"

namespace phrases {

// One ranked pair: indices into `Collocations::words` and its G² score.
struct Collocation {
  double score;
  uint32_t first;
  uint32_t second;
};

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
  std::vector<Collocation> ranked;

  std::string_view first(const Collocation& c) const { return words[c.first]; }
  std::string_view second(const Collocation& c) const {
    return words[c.second];
  }
};

// Told of each stage of a long run as it begins, in a few words with sizes
// ("counting 98.1 MB of cleaned text"); may be empty.
using StageFn = std::function<void(std::string_view stage)>;

// Dunning's log-likelihood ratio G² of a pair seen `n` times whose first word
// occurs `ca` times and second word `cb` times among `total` tokens.
double log_likelihood(uint64_t n, uint64_t ca, uint64_t cb, uint64_t total);

// Finds the collocations of `text` with the stop words and sentence model of
// `language`.
//
// The text is split into sentences and each sentence into Treebank word
// tokens, which form one sequence. Every token is counted, and so is every
// pair of adjacent tokens. A pair is dropped when either word has fewer than
// three characters or is in `language.stop`, or when its first word occurs
// inside its second; word counts and the token total still include everything.
// The remaining pairs are scored with `log_likelihood` and sorted by score,
// highest first. Pairs with equal scores are ordered by the first appearance
// of their first word, then of their second word, so the result depends on
// the text alone.
Collocations find_colloc(std::string_view text, const LanguageData& language,
                         const StageFn& stage = nullptr);

}  // namespace phrases

#endif  // SRC_PHRASES_COLLOC_H_
