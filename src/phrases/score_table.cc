#include "phrases/score_table.h"

#include <charconv>
#include <string_view>

#include "stats/association.h"

namespace phrases {
namespace {

// std::to_chars without a precision gives the shortest text that reads back
// as the same value, for doubles and whole numbers alike.
template <typename Number>
void append_number(std::string* out, Number value) {
  char buf[32];
  out->append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

}  // namespace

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
    const stats::Contingency table{c.count, coll.counts[c.first],
                                   coll.counts[c.second], coll.total};
    append_number(&out, i + 1);
    out.append(1, '\t').append(coll.first(c));
    out.append(1, '\t').append(coll.second(c)).append(1, '\t');
    for (const uint64_t n : {table.k, table.n_row, table.n_col, table.n}) {
      append_number(&out, n);
      out.append(1, '\t');
    }
    append_number(&out, stats::expected(table));
    out.append(1, '\t');
    append_number(&out, by_g2 ? c.score : stats::g2(table));
    if (!by_g2) {
      out.append(1, '\t');
      append_number(&out, c.score);
    }
    out.append(1, '\n');
  }
  return out;
}

}  // namespace phrases
