// Concept-term bands: banding of the term counts, their summary line, and
// the mapping file that holds them.

#ifndef SRC_CHAINS_BANDS_H_
#define SRC_CHAINS_BANDS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chains/entry_scores.h"
#include "chains/interner.h"
#include "chains/mappings.h"
#include "chains/term_counts.h"

namespace chains {

// Term counts by article key, articles in the order of their first chain;
// the term ids are those of an `Interner`.
using ArticleCounts = OrderedMap<TermCounts>;

// Two bands: "conceptTermsLowFreq" takes the terms counted from `low` up
// to, not including, `high`; "conceptTermsHighFreq" those counted at least
// `high`. Both bands are there, the low one first, also when empty. Within a
// band articles keep the order of `counts` and terms the order of their
// counts; an article none of whose terms falls in a band is not listed.
Bands band_dual(const ArticleCounts& counts, const Interner& terms, int64_t low,
                int64_t high);

// The same two bands by association score (see ScoreRule): of n chains,
// the sum of the articles' ends, n_t held the term (the sum of its counts),
// n_a ended at the article (its ends) and k did both (its count). Articles
// and terms keep their order as in band_dual. Each banded entry, with its
// table, scores and band, goes to `*banded`: the low band's first, in the
// bands' order.
Bands band_scored(const ArticleCounts& counts, const Interner& terms,
                  const ScoreRule& rule, std::vector<ScoredEntry>* banded);

// The two bands of band_dual by weight rather than by count: `weight(key,
// term)` is the weight of the term under the article whose key is `key`.
Bands band_weighted(
    const ArticleCounts& counts, const Interner& terms,
    const std::function<double(const std::string&, uint32_t)>& weight,
    double low, double high);

// One band, "conceptTerms": the terms counted at least `threshold`.
Bands band_single(const ArticleCounts& counts, const Interner& terms,
                  int64_t threshold);

// "conceptTermsLowFreq: 12 articles, 40 terms; ..." for the bands.
std::string describe_bands(const Bands& bands);

// The mapping file's text: the bands as one line of JSON, members in
// order, ", " between members and elements, ": " after keys, no line end.
std::string bands_json(const Bands& bands);

// Writes the mapping file at `path`, replacing the whole file at once (see
// replace_file). Throws `std::runtime_error` on failure.
void write_mapping_file(const std::string& path, const Bands& bands);

// Reads a mapping file: an object of bands ("conceptTermsLowFreq" and
// "conceptTermsHighFreq", or "conceptTerms"), each an object from article
// key to a list of terms. Throws `std::runtime_error` naming the file and
// the fault otherwise.
Bands read_mapping_file(const std::string& path);

}  // namespace chains

#endif  // SRC_CHAINS_BANDS_H_
