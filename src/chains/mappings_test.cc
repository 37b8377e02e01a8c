#include "chains/mappings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "chains/term_counts.h"

namespace chains {
namespace {

template <typename V>
std::string render(const OrderedMap<V>& m) {
  std::ostringstream out;
  for (const auto& [key, value] : m) out << key << "=" << value << " ";
  return out.str();
}

TEST(Merge, PutsKeysOfOneSideFirstThenCombinesCommonKeys) {
  const OrderedMap<int> a = {{"a", 1}, {"b", 1}};
  const OrderedMap<int> b = {{"b", 2}, {"c", 5}};
  const OrderedMap<int> m = merge(a, b, [](int x, int y) { return x + y; });
  EXPECT_EQ("a=1 c=5 b=3 ", render(m));
  EXPECT_EQ("a=1 b=1 ", render(a));
  EXPECT_EQ("b=2 c=5 ", render(b));
  EXPECT_EQ("", render(merge(OrderedMap<int>(), OrderedMap<int>(),
                             [](int x, int) { return x; })));
}

TEST(Merge, UnitesTermLists) {
  const ConceptTermMap a = {{"p=1", {"x", "y"}}, {"p=2", {"z"}}};
  const ConceptTermMap b = {{"p=1", {"y", "w"}}};
  const ConceptTermMap m = merge(
      a, b, [](std::vector<std::string> x, const std::vector<std::string>& y) {
        for (const std::string& t : y) {
          if (std::find(x.begin(), x.end(), t) == x.end()) x.push_back(t);
        }
        return x;
      });
  ASSERT_EQ(2u, m.size());
  EXPECT_EQ((std::vector<std::string>{"z"}), *m.find("p=2"));
  EXPECT_EQ((std::vector<std::string>{"x", "y", "w"}), *m.find("p=1"));
  EXPECT_EQ("p=2", m.begin()->first);
}

// Adds `chain` to `counts` and, as the merge of a chain's counts into the
// counts so far, to `merged`; returns `counts` rendered as `merged` is.
std::string add_to_both(const std::vector<uint32_t>& chain, TermCounts* counts,
                        OrderedMap<int64_t>* merged) {
  counts->add_chain(chain);
  OrderedMap<int64_t> fresh;
  for (const uint32_t t : chain) fresh.set(std::to_string(t), 1);
  *merged = merge(fresh, *merged, [](int64_t x, int64_t y) { return x + y; });
  std::ostringstream got;
  counts->for_each([&](uint32_t t, int64_t n) { got << t << "=" << n << " "; });
  return got.str();
}

TEST(TermCounts, CountsChainsInTheOrderOfMerge) {
  const std::vector<std::vector<uint32_t>> chains = {
      {1, 2}, {2, 3}, {1}, {4, 5, 3}, {5, 4}, {6}, {1, 2, 3, 4, 5, 6}};
  TermCounts counts;
  OrderedMap<int64_t> merged;
  for (const auto& chain : chains) {
    const std::string got = add_to_both(chain, &counts, &merged);
    EXPECT_EQ(render(merged), got);
  }
  EXPECT_EQ(3, counts.count(1));
  EXPECT_EQ(0, counts.count(9));
  EXPECT_EQ(6u, counts.size());
}

// Random chains over few terms, so that chains often hold the first or the
// last term of the counts, mix new and old terms, and make the index grow.
TEST(TermCounts, FollowsMergeOverRandomChains) {
  std::mt19937 rng(11);
  for (const uint32_t vocabulary : {3u, 12u, 200u}) {
    TermCounts counts;
    OrderedMap<int64_t> merged;
    for (int c = 0; c < 400; ++c) {
      std::vector<uint32_t> chain;
      const size_t length = 1 + rng() % 9;
      while (chain.size() < std::min<size_t>(length, vocabulary)) {
        const uint32_t t = rng() % vocabulary;
        if (std::find(chain.begin(), chain.end(), t) == chain.end()) {
          chain.push_back(t);
        }
      }
      const std::string got = add_to_both(chain, &counts, &merged);
      ASSERT_EQ(render(merged), got)
          << "vocabulary " << vocabulary << ", chain " << c;
    }
    for (const auto& [term, n] : merged) {
      EXPECT_EQ(n, counts.count(static_cast<uint32_t>(std::stoul(term))));
    }
    EXPECT_EQ(merged.size(), counts.size());
  }
}

}  // namespace
}  // namespace chains
