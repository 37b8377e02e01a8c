#include "phrases/colloc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/thousands.h"
#include "base/utf8.h"
#include "phrases/language_data.h"
#include "phrases/pair_counts.h"
#include "phrases/second_thread.h"
#include "stats/association.h"

namespace phrases {
namespace {

// Which words a pair may hold: the word filter depends on the word alone, so
// it is decided once per word.
std::vector<bool> kept_words(const TokenCounts& counts,
                             const std::vector<std::string>& stop) {
  const std::unordered_set<std::string_view> stop_set(stop.begin(), stop.end());
  std::vector<bool> kept(counts.distinct_words());
  for (uint32_t id = 0; id < kept.size(); ++id) {
    const std::string_view w = counts.word(id);
    kept[id] = base::count_code_points(w) >= 3 && stop_set.count(w) == 0;
  }
  return kept;
}

// The key of the pair (`first`, `second`) of word ids in a set of pairs.
uint64_t pair_key(uint32_t first, uint32_t second) {
  return uint64_t{first} << 32 | second;
}

// The pairs of `excluded` whose words both occur in the text, by word ids.
std::unordered_set<uint64_t> excluded_ids(const TokenCounts& counts,
                                          const std::vector<WordPair>& pairs) {
  std::unordered_set<uint64_t> ids;
  if (pairs.empty()) return ids;
  std::unordered_map<std::string_view, uint32_t> named;
  for (const WordPair& p : pairs) {
    named.emplace(p.first, 0);
    named.emplace(p.second, 0);
  }
  std::unordered_set<std::string_view> found;
  for (uint32_t id = 0; id < counts.distinct_words(); ++id) {
    const auto it = named.find(counts.word(id));
    if (it == named.end()) continue;
    it->second = id;
    found.insert(it->first);
  }
  for (const WordPair& p : pairs) {
    if (found.count(p.first) == 0 || found.count(p.second) == 0) continue;
    ids.insert(pair_key(named[p.first], named[p.second]));
  }
  return ids;
}

// How many of the count, score and attraction filters of `options` the
// scored pair `c` passes, taken in that order: 3 when it passes them all.
int filters_passed(const Collocation& c, const TokenCounts& counts,
                   const CollocOptions& options) {
  if (c.count < options.min_count) return 0;
  if (options.min_score && !(c.score >= *options.min_score)) return 1;
  if (options.attraction &&
      !(c.count > stats::expected({c.count, counts.counts[c.first],
                                   counts.counts[c.second], counts.total}))) {
    return 2;
  }
  return 3;
}

// What one share of the pairs met: how many stopped at each filter (see
// `filters_passed`), and their scores' histogram when one is asked for.
struct ShareTally {
  std::array<uint64_t, 4> passed{};
  std::vector<uint64_t> histogram;
};

void count_score(double score, std::vector<uint64_t>* histogram) {
  const int bin = std::clamp(score_bin(score), -FilterTally::kHistogramMiddle,
                             FilterTally::kHistogramMiddle - 1);
  ++(*histogram)[static_cast<size_t>(bin + FilterTally::kHistogramMiddle)];
}

// What the word filter and the pairs named to be dropped leave.
struct Kept {
  std::vector<bool> words;  // by word id
  std::unordered_set<uint64_t> excluded;
};

// A large corpus ranks tens of millions of pairs: the default ranking keeps
// them at 24 bytes each.
static_assert(sizeof(Collocation) == 24);

// A pair ranked by a measure other than G², with its G² for the order among
// equal scores. Only such runs pay for the wider pair.
struct Measured {
  Collocation c;
  double g2;
};

const Collocation& plain(const Collocation& c) { return c; }
const Collocation& plain(const Measured& m) { return m.c; }

// The pairs of `pairs` that pass the word, pair and `options` filters, each
// as `score` makes it from the pair and its table.
template <typename Pair, typename Scorer>
std::vector<Pair> score_pairs(const TokenCounts& counts,
                              std::span<const PairCount> pairs,
                              const Kept& kept, const CollocOptions& options,
                              const Scorer& score, ShareTally* tally) {
  std::vector<Pair> scored;
  for (const PairCount& p : pairs) {
    const uint32_t a = p.first;
    const uint32_t b = p.second;
    if (!kept.words[a] || !kept.words[b]) continue;
    if (!kept.excluded.empty() && kept.excluded.count(pair_key(a, b)) != 0) {
      continue;
    }
    if (counts.word(b).find(counts.word(a)) != std::string_view::npos) {
      continue;
    }
    const Pair c =
        score(p, {p.count, counts.counts[a], counts.counts[b], counts.total});
    const int passed = filters_passed(plain(c), counts, options);
    ++tally->passed[static_cast<size_t>(passed)];
    if (options.score_histogram) count_score(plain(c).score, &tally->histogram);
    if (passed == 3) scored.push_back(c);
  }
  return scored;
}

// Best first; equal scores by the first appearance of the first word, then
// of the second, so that the order depends on the text alone. That order is
// total, so sorting only the `top` best gives the same first pairs, and so
// does merging shares of the pairs ranked apart.
// A type rather than a function, so that the sort inlines it.
struct Better {
  bool operator()(const Collocation& x, const Collocation& y) const {
    if (x.score != y.score) return x.score > y.score;
    if (x.first != y.first) return x.first < y.first;
    return x.second < y.second;
  }
};

// As `Better`, with G² between the score and the first appearances.
struct BetterMeasured {
  bool operator()(const Measured& x, const Measured& y) const {
    if (x.c.score != y.c.score) return x.c.score > y.c.score;
    if (x.g2 != y.g2) return x.g2 > y.g2;
    return Better()(x.c, y.c);
  }
};

template <typename Pair, typename Order>
void rank(std::vector<Pair>* pairs, std::optional<uint64_t> top) {
  if (top && *top < pairs->size()) {
    const auto end = pairs->begin() + static_cast<std::ptrdiff_t>(*top);
    std::nth_element(pairs->begin(), end, pairs->end(), Order());
    pairs->erase(end, pairs->end());
  }
  std::sort(pairs->begin(), pairs->end(), Order());
}

template <typename Pair, typename Order, typename Scorer>
std::vector<Pair> ranked_share(const TokenCounts& counts,
                               std::span<const PairCount> pairs,
                               const Kept& kept, const CollocOptions& options,
                               const Scorer& score, ShareTally* tally) {
  if (options.score_histogram) {
    tally->histogram.assign(2 * FilterTally::kHistogramMiddle, 0);
  }
  std::vector<Pair> share =
      score_pairs<Pair>(counts, pairs, kept, options, score, tally);
  rank<Pair, Order>(&share, options.top);
  return share;
}

// Scoring and sorting take much of a run on a large text: each half of the
// pairs is ranked on a thread of its own, then the two are merged. The pairs
// are freed before the merge.
// The tallies of both shares, summed into `*tally`.
void add_tallies(const ShareTally& a, const ShareTally& b, FilterTally* tally) {
  std::array<uint64_t, 4> passed{};
  for (size_t i = 0; i < passed.size(); ++i)
    passed[i] = a.passed[i] + b.passed[i];
  tally->by_attraction = passed[3];
  tally->by_score = tally->by_attraction + passed[2];
  tally->by_count = tally->by_score + passed[1];
  tally->candidates = tally->by_count + passed[0];
  tally->histogram = a.histogram;
  for (size_t i = 0; i < b.histogram.size(); ++i) {
    tally->histogram[i] += b.histogram[i];
  }
}

// Merges the ranked `first` and `second` into `*out`, sized for both: the
// first half of `*out` on a second thread, the rest here. The pairs are
// told apart by `Order` alone, so where the first half ends in each input
// is found by a binary search.
template <typename Pair, typename Order>
void merge_ranked(const std::vector<Pair>& first,
                  const std::vector<Pair>& second, std::vector<Pair>* out) {
  const Order better;
  const size_t half = out->size() / 2;
  // How many of the `half` best pairs come from `first`.
  size_t lo = half > second.size() ? half - second.size() : 0;
  size_t hi = std::min(half, first.size());
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (better(first[mid], second[half - mid - 1])) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  const auto a = first.begin() + static_cast<std::ptrdiff_t>(lo);
  const auto b = second.begin() + static_cast<std::ptrdiff_t>(half - lo);
  const std::jthread helper = run_beside(out->size(), [&] {
    std::merge(first.begin(), a, second.begin(), b, out->begin(), better);
  });
  std::merge(a, first.end(), b, second.end(),
             out->begin() + static_cast<std::ptrdiff_t>(half), better);
}

template <typename Pair, typename Order, typename Scorer>
std::vector<Pair> ranked_pairs(TokenCounts* counts, const Kept& kept,
                               const CollocOptions& options,
                               const Scorer& score, FilterTally* tally) {
  const std::span<const PairCount> all(counts->pairs);
  const std::span<const PairCount> first_half = all.first(all.size() / 2);
  const std::span<const PairCount> second_half = all.subspan(all.size() / 2);
  std::vector<Pair> first;
  std::vector<Pair> second;
  ShareTally tallies[2];
  {
    const std::jthread helper = run_beside(all.size(), [&] {
      second = ranked_share<Pair, Order>(*counts, second_half, kept, options,
                                         score, &tallies[1]);
    });
    first = ranked_share<Pair, Order>(*counts, first_half, kept, options, score,
                                      &tallies[0]);
  }
  add_tallies(tallies[0], tallies[1], tally);
  tally->pairs = all.size();
  PairCounts().swap(counts->pairs);
  std::vector<Pair> ranked(first.size() + second.size());
  merge_ranked<Pair, Order>(first, second, &ranked);
  if (options.top && *options.top < ranked.size()) {
    ranked.resize(static_cast<size_t>(*options.top));
  }
  return ranked;
}

// The pairs ranked by `options.measure`. G² needs nothing but the score;
// another measure carries G² along while it ranks, then sheds it.
std::vector<Collocation> ranked_by_measure(TokenCounts* counts,
                                           const Kept& kept,
                                           const CollocOptions& options,
                                           FilterTally* tally) {
  if (options.measure == Measure::g2) {
    return ranked_pairs<Collocation, Better>(
        counts, kept, options,
        [](const PairCount& p, const stats::Contingency& t) {
          return Collocation{stats::g2(t), p.first, p.second, p.count};
        },
        tally);
  }
  const MeasureFn measure = measure_function(options.measure);
  const std::vector<Measured> measured = ranked_pairs<Measured, BetterMeasured>(
      counts, kept, options,
      [measure](const PairCount& p, const stats::Contingency& t) {
        return Measured{{measure(t), p.first, p.second, p.count}, stats::g2(t)};
      },
      tally);
  std::vector<Collocation> ranked;
  ranked.reserve(measured.size());
  for (const Measured& m : measured) ranked.push_back(m.c);
  return ranked;
}

}  // namespace

int score_bin(double score) {
  const double magnitude = std::floor(std::log2(1 + std::fabs(score)));
  const int bin = std::isfinite(magnitude)
                      ? static_cast<int>(std::min(magnitude, 1000.0))
                      : 1000;
  return score < 0 ? -bin - 1 : bin;
}

double bin_floor(int bin) {
  return bin < 0 ? -(std::exp2(-bin) - 1) : std::exp2(bin) - 1;
}

Collocations find_colloc(std::string_view text, const LanguageData& language,
                         const StageFn& stage, const CollocOptions& options) {
  if (stage) stage("counting words and pairs");
  return rank_colloc(count_tokens(text, language.model, options.adjacent_only),
                     language.stop, stage, options);
}

Collocations rank_colloc(TokenCounts counts,
                         const std::vector<std::string>& stop,
                         const StageFn& stage, const CollocOptions& options) {
  if (stage) {
    stage("scoring pairs: " + base::group_thousands(counts.total) +
          " tokens, " + base::group_thousands(counts.distinct_words()) +
          " distinct words");
  }
  Collocations result;
  const Kept kept{kept_words(counts, stop),
                  excluded_ids(counts, options.excluded)};
  result.ranked = ranked_by_measure(&counts, kept, options, &result.tally);
  result.measure = options.measure;
  result.words.reserve(counts.distinct_words());
  for (uint32_t id = 0; id < counts.distinct_words(); ++id) {
    result.words.push_back(counts.word(id));
  }
  // Moving a vector keeps its buffer, so the views taken above stay valid.
  result.storage = std::move(counts.arena);
  result.counts = std::move(counts.counts);
  result.total = counts.total;
  return result;
}

}  // namespace phrases
