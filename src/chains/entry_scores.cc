/*
 * Turns counts of chains into association scores. term_totals and total_ends sum the per-article
 * counts into n_t and n, which score_counts takes along with k and n_a; attracted then works from
 * the counts kept in the entry, not from its rounded expected value.
 */
#include "chains/entry_scores.h"

#include "stats/association.h"

namespace chains {

std::optional<ChainScore> chain_score_named(std::string_view name) {
  if (name == "g2") return ChainScore::kG2;
  if (name == "npmi") return ChainScore::kNpmi;
  if (name == "lift") return ChainScore::kLift;
  return std::nullopt;
}

// No count may be negative: the casts to unsigned would wrap -1 to 2^64 - 1.
ScoredEntry score_counts(int64_t k, int64_t n_t, int64_t n_a, int64_t n,
                         double prior) {
  ScoredEntry e;
  e.k = k;
  e.n_t = n_t;
  e.n_a = n_a;
  e.n = n;
  // Row: the term; column: the article.
  const stats::Contingency table{
      static_cast<uint64_t>(k), static_cast<uint64_t>(n_t),
      static_cast<uint64_t>(n_a), static_cast<uint64_t>(n)};
  e.expected = stats::expected(table);
  e.g2 = stats::g2(table);
  e.npmi = stats::npmi(table);
  e.lift = stats::lift(table, prior);
  return e;
}

// In doubles, k and n_t·n_a / n may round to one value when they differ.
bool attracted(const ScoredEntry& e) {
  // The product of two 64-bit numbers always fits in 128 bits.
  __extension__ typedef unsigned __int128 Wide;
  return Wide(static_cast<uint64_t>(e.k)) * static_cast<uint64_t>(e.n) >
         Wide(static_cast<uint64_t>(e.n_t)) * static_cast<uint64_t>(e.n_a);
}

std::vector<int64_t> term_totals(const OrderedMap<TermCounts>& counts,
                                 size_t term_ids) {
  std::vector<int64_t> totals(term_ids, 0);
  for (const auto& entry : counts) {
    // at() throws std::out_of_range for a term id that is not below term_ids.
    entry.second.for_each(
        [&](uint32_t term, int64_t k) { totals.at(term) += k; });
  }
  return totals;
}

int64_t total_ends(const OrderedMap<TermCounts>& counts) {
  int64_t n = 0;
  for (const auto& entry : counts) n += entry.second.ends();
  return n;
}

}  // namespace chains
