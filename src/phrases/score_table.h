// The score table: what each written pair was ranked on.

#ifndef SRC_PHRASES_SCORE_TABLE_H_
#define SRC_PHRASES_SCORE_TABLE_H_

#include <cstddef>
#include <span>
#include <string>

#include "phrases/colloc.h"

namespace phrases {

// Renders a tab-separated table of the pairs of `coll.ranked` that `rows`
// names (indices, in the order given): the header row
//   rank first second pair_count first_count second_count tokens expected g2
// then one row per pair: its rank (index + 1), its words, its count, the
// counts of its words, the token total, the expected pair count
// (`stats::expected`) and its G². When `coll` was ranked by another
// measure, a last column named after it (see `measure_column`) holds the
// score it was ranked by. Doubles are written as the shortest text that
// reads back as the same double. Needs `coll.counts` and `coll.total`.
std::string score_table(const Collocations& coll, std::span<const size_t> rows);

}  // namespace phrases

#endif  // SRC_PHRASES_SCORE_TABLE_H_
