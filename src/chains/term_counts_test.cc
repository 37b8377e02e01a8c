#include "chains/term_counts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chains/mappings.h"

namespace chains {
namespace {

using Chains = std::vector<std::vector<uint32_t>>;

std::string render(const OrderedMap<int64_t>& m) {
  std::ostringstream out;
  for (const auto& [key, value] : m) out << key << "=" << value << " ";
  return out.str();
}

std::string render(const TermCounts& counts) {
  std::ostringstream out;
  counts.for_each([&](uint32_t t, int64_t n) { out << t << "=" << n << " "; });
  return out.str();
}

// Feeds `chains` one at a time to a `TermCounts` and, as the header states
// it, to the merge of each chain's counts into the counts so far; after
// each chain, the order, every count and the size must agree, and ids
// never counted must read 0.
void expect_counts_as_merged(const Chains& chains) {
  TermCounts counts;
  OrderedMap<int64_t> merged;
  const std::vector<uint32_t> never = {0,         1, 2, 9, 999, UINT32_MAX - 1,
                                       UINT32_MAX};
  for (size_t c = 0; c < chains.size(); ++c) {
    SCOPED_TRACE("after chain " + std::to_string(c));
    counts.add_chain(chains[c]);
    OrderedMap<int64_t> fresh;
    for (const uint32_t t : chains[c]) fresh.set(std::to_string(t), 1);
    merged = merge(fresh, merged, [](int64_t x, int64_t y) { return x + y; });

    ASSERT_EQ(render(merged), render(counts));
    ASSERT_EQ(merged.size(), counts.size());
    for (const auto& [term, n] : merged) {
      ASSERT_EQ(n, counts.count(static_cast<uint32_t>(std::stoul(term))))
          << term;
    }
    for (const uint32_t t : never) {
      if (!merged.contains(std::to_string(t))) {
        ASSERT_EQ(0, counts.count(t)) << t;
      }
    }
  }
}

std::vector<uint32_t> ids(uint32_t from, uint32_t to, uint32_t step = 1) {
  std::vector<uint32_t> out;
  for (uint32_t t = from; t < to; t += step) out.push_back(t);
  return out;
}

TEST(TermCounts, CountsChainsInTheOrderOfMerge) {
  const struct {
    const char* name;
    Chains chains;
  } cases[] = {
      {"nothing counted", {}},
      {"an empty chain changes nothing", {{}, {4, 2}, {}}},
      {"one chain keeps its order", {{3, 1, 2}}},
      {"new terms before old ones, in the chain's order", {{1, 2}, {5, 1, 4}}},
      {"a chain counted again moves to the end in its own order",
       {{1, 2, 3}, {1, 2, 3}, {3, 2, 1}}},
      {"the first and the last term counted again",
       {{1, 2, 3}, {4}, {4}, {1}, {3, 4}}},
      {"a chain of old terms only, then one of new terms only",
       {{1, 2, 3}, {2, 3}, {7, 8, 9}}},
      {"term 0 and the largest id are terms like any other",
       {{0, UINT32_MAX}, {UINT32_MAX, 7}, {0}, {UINT32_MAX - 1, 0}}},
      {"chains that fill the table to half and one past it",
       {ids(1, 5), {5}, ids(6, 9), ids(9, 17), ids(1, 17)}},
      {"one chain grows the table many times over",
       {{1}, ids(0, 1000), ids(0, 1000, 3), {999, 1}}},
      {"sparse ids far apart",
       {ids(0, UINT32_MAX - (1u << 26), 1u << 26), {1u << 26, 5u << 26, 3}}},
      {"a mix of new, old, first and last terms",
       {{1, 2}, {2, 3}, {1}, {4, 5, 3}, {5, 4}, {6}, {1, 2, 3, 4, 5, 6}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_counts_as_merged(c.chains);
  }
}

// Random chains over few terms, so that chains often hold the first or the
// last term of the counts, mix new and old terms, and make the index grow.
TEST(TermCounts, FollowsMergeOverRandomChains) {
  std::mt19937 rng(11);
  for (const uint32_t vocabulary : {3u, 12u, 200u}) {
    SCOPED_TRACE("vocabulary " + std::to_string(vocabulary));
    Chains chains;
    for (int c = 0; c < 400; ++c) {
      std::vector<uint32_t> chain;
      const size_t length = 1 + rng() % 9;
      while (chain.size() < std::min<size_t>(length, vocabulary)) {
        const uint32_t t = rng() % vocabulary;
        if (std::find(chain.begin(), chain.end(), t) == chain.end()) {
          chain.push_back(t);
        }
      }
      chains.push_back(chain);
    }
    expect_counts_as_merged(chains);
  }
}

// Takes `removed` out of `all` (whole, or one chain short and then the
// last chain) and checks the rest as `merged` has them.
void expect_removed(const TermCounts& all, const OrderedMap<int64_t>& merged,
                    const std::string& removed, bool by_chains) {
  const auto id = static_cast<uint32_t>(std::stoul(removed));
  const int64_t n = *merged.find(removed);
  TermCounts counts = all;
  if (by_chains) {
    counts.remove(id, n - 1);
    EXPECT_EQ(1, counts.count(id));
    EXPECT_EQ(merged.size(), counts.size());
    counts.remove(id, 1);
  } else {
    counts.remove(id);
  }
  counts.remove(id);
  counts.remove(99);
  counts.remove(99, 1);
  OrderedMap<int64_t> left = merged;
  left.erase(removed);
  EXPECT_EQ(render(left), render(counts));
  EXPECT_EQ(left.size(), counts.size());
  EXPECT_EQ(0, counts.count(id));
  for (const auto& [term, count] : left) {
    EXPECT_EQ(count, counts.count(static_cast<uint32_t>(std::stoul(term))));
  }
  counts.add_chain({id});
  EXPECT_EQ(removed + "=1 " + render(left), render(counts));
}

// Removing any one term of a full table (so of clusters of every length),
// whole or by taking its chains back out, leaves the others with their
// counts and order, all still found, and the removed term counts afresh as
// a new one.
TEST(TermCounts, RemovesATermAndKeepsTheRest) {
  TermCounts all;
  OrderedMap<int64_t> merged;
  for (const std::vector<uint32_t>& chain :
       Chains{ids(0, 12), ids(0, 12, 2), {40, 7, 3}}) {
    all.add_chain(chain);
    OrderedMap<int64_t> fresh;
    for (const uint32_t t : chain) fresh.set(std::to_string(t), 1);
    merged = merge(fresh, merged, [](int64_t x, int64_t y) { return x + y; });
  }
  for (const auto& [removed, n] : merged) {
    for (const bool by_chains : {false, true}) {
      SCOPED_TRACE(removed + (by_chains ? " by its chains" : " whole"));
      expect_removed(all, merged, removed, by_chains);
    }
  }
  TermCounts none;
  none.remove(1);
  none.remove(1, 1);
  EXPECT_EQ(0u, none.size());
}

}  // namespace
}  // namespace chains
