// The report page of a buildphrase run.

#ifndef SRC_PHRASES_BUILD_REPORT_H_
#define SRC_PHRASES_BUILD_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "phrases/colloc.h"
#include "report/page.h"

namespace phrases {

// What a run wrote, beside the ranked pairs.
struct BuildFigures {
  std::string corpus = {};
  std::string synonym_list = {};
  std::string phrase_list = {};
  CollocOptions options = {};
  bool skip_existing = false;
  // The ranked pairs (indices) written to at least one list.
  std::vector<size_t> written = {};
  // The lists after the run: bytes, and the synonym list's rules (lines).
  uint64_t synonym_bytes = 0;
  uint64_t phrase_bytes = 0;
  uint64_t synonym_rules = 0;
};

// The rules a synonym set or managed resource takes comfortably.
inline constexpr uint64_t kRuleLimit = 10'000;
// Review: pairs of at most this count among the best this many are flagged.
inline constexpr uint64_t kReviewCount = 2;
inline constexpr size_t kReviewRank = 1000;

// The page: the corpus's sizes, what each filter kept, the scores'
// histogram (when `coll.tally` has one) with the lowest written score, the
// lists' sizes against their limits, the best pairs, and the pairs worth a
// second look: a joined form that is a word of the corpus itself ("need
// less,needless"), and a high score (among the best kReviewRank) from at
// most kReviewCount sightings.
report::Page build_report(const Collocations& coll, const BuildFigures& f);

}  // namespace phrases

#endif  // SRC_PHRASES_BUILD_REPORT_H_
