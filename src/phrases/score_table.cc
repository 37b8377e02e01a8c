/*
 * Renders chosen ranked pairs as tab-separated rows, rebuilding each pair's contingency table from
 * the stored counts to derive the expected count and G². Each index in `rows` must be below
 * `coll.ranked.size()`, as it is used unchecked.
 */
#include "phrases/score_table.h"

#include <string_view>

#include "base/numbers.h"
#include "stats/association.h"

namespace phrases {

std::string score_table(const Collocations& coll,
                        std::span<const size_t> rows) {
  const bool by_g2 = coll.measure == Measure::g2;
  std::string out =
      "rank\tfirst\tsecond\tpair_count\tfirst_count\tsecond_count\ttokens\t"
      "expected\tg2";
  if (!by_g2) out.append(1, '\t').append(measure_column(coll.measure));
  out.append(1, '\n');
  for (const size_t i : rows) {
    const Collocation& c = coll.ranked[i];
    // For a pair seen 4 times whose words occur 4 and 5 times among 21 tokens, this holds 4, 4, 5,
    // 21, and the expected count is 4 * 5 / 21, about 0.952.
    const stats::Contingency table{c.count, coll.counts[c.first],
                                   coll.counts[c.second], coll.total};
    base::append_shortest(&out, i + 1);
    out.append(1, '\t').append(coll.first(c));
    out.append(1, '\t').append(coll.second(c)).append(1, '\t');
    for (const uint64_t n : {table.k, table.n_row, table.n_col, table.n}) {
      base::append_shortest(&out, n);
      out.append(1, '\t');
    }
    base::append_shortest(&out, stats::expected(table));
    out.append(1, '\t');
    base::append_shortest(&out, by_g2 ? c.score : stats::g2(table));
    if (!by_g2) {
      out.append(1, '\t');
      base::append_shortest(&out, c.score);
    }
    out.append(1, '\n');
  }
  return out;
}

}  // namespace phrases
