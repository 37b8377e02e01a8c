#include "phrases/pair_counts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace phrases {
namespace {

using Pairs = std::map<std::pair<std::string, std::string>, uint32_t>;

Pairs pairs_of(const TokenCounts& c) {
  Pairs out;
  for (const PairCount& p : c.pairs) {
    const bool fresh = out.emplace(std::pair(std::string(c.word(p.first)),
                                             std::string(c.word(p.second))),
                                   p.count)
                           .second;
    EXPECT_TRUE(fresh) << "pair listed twice: " << c.word(p.first) << " "
                       << c.word(p.second);
  }
  return out;
}

TEST(CountTokens, CountsWordsInOrderOfFirstAppearanceAndEachPairOnce) {
  const TokenCounts c =
      count_tokens("it's a test. a test, it's", SentenceModel{});
  EXPECT_EQ(10u, c.total);
  ASSERT_EQ(6u, c.distinct_words());
  const std::string expected_words[] = {"it", "'s", "a", "test", ".", ","};
  const uint64_t expected_counts[] = {2, 2, 2, 2, 1, 1};
  for (uint32_t id = 0; id < 6; ++id) {
    EXPECT_EQ(expected_words[id], c.word(id));
    EXPECT_EQ(expected_counts[id], c.counts[id]) << c.word(id);
  }
  const Pairs expected = {
      {{"it", "'s"}, 2},  {{"'s", "a"}, 1}, {{"a", "test"}, 2},
      {{"test", "."}, 1}, {{".", "a"}, 1},  {{"test", ","}, 1},
      {{",", "it"}, 1},
  };
  EXPECT_EQ(expected, pairs_of(c));
}

TEST(CountTokens, AdjacentOnlyCountsPairsWhoseWordsStandOneSpaceApart) {
  const struct {
    std::string_view text;
    Pairs expected;
  } cases[] = {
      // Cleaned «Sales Report. Sales report»: the full stop left a space.
      {"sales report  sales report", {{{"sales", "report"}, 2}}},
      // Cleaned «report café menu»: the removed word left a space.
      {"report   menu", {}},
      {"  leading and trailing  ",
       {{{"leading", "and"}, 1}, {{"and", "trailing"}, 1}}},
      // Tokens cut from one word stand together.
      {"don't panic", {{{"do", "n't"}, 1}, {{"n't", "panic"}, 1}}},
      {"cannot  stop", {{{"can", "not"}, 1}}},
      // A quotation mark made of apostrophes is a token of static text.
      {"it''s here", {{{"it", "''"}, 1}, {{"''", "s"}, 1}, {{"s", "here"}, 1}}},
      // Gaps are measured across sentence ends too.
      {"Stop. Go on",
       {{{"Stop", "."}, 1}, {{".", "Go"}, 1}, {{"Go", "on"}, 1}}},
      {"Stop.  Go on", {{{"Stop", "."}, 1}, {{"Go", "on"}, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TokenCounts adjacent = count_tokens(c.text, SentenceModel{}, true);
    const TokenCounts all = count_tokens(c.text, SentenceModel{});
    EXPECT_EQ(c.expected, pairs_of(adjacent));
    // Words and the total stay as they are.
    EXPECT_EQ(all.total, adjacent.total);
    EXPECT_EQ(all.counts, adjacent.counts);
    EXPECT_EQ(all.arena, adjacent.arena);
  }
}

// The word of id `i` in the text below.
std::string word(int i) {
  // Every other word shares its first eight bytes and its length with its
  // neighbours, so the tables must compare it in full.
  return i % 2 == 0 ? "w" + std::to_string(i)
                    : "a_long_word_" + std::to_string(100000 + i);
}

TEST(CountTokens, KeepsEveryCountWhenTheTablesGrow) {
  // Far more distinct words and pairs than the tables start with for a text
  // of this length: both must grow several times.
  const int kWords = 20000;
  std::string text;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kWords; ++i) text += word(i) + " ";
  }
  const TokenCounts c = count_tokens(text, SentenceModel{});
  EXPECT_EQ(2u * kWords, c.total);
  ASSERT_EQ(static_cast<size_t>(kWords), c.distinct_words());
  for (uint32_t id = 0; id < kWords; ++id) {
    ASSERT_EQ(word(static_cast<int>(id)), c.word(id));
    ASSERT_EQ(2u, c.counts[id]) << c.word(id);
  }
  // Each neighbour pair twice, but the one that joins the rounds once.
  ASSERT_EQ(static_cast<size_t>(kWords), c.pairs.size());
  for (const PairCount& p : c.pairs) {
    SCOPED_TRACE(std::to_string(p.first) + " " + std::to_string(p.second));
    if (p.first == kWords - 1) {
      EXPECT_EQ(0u, p.second);
      EXPECT_EQ(1u, p.count);
    } else {
      EXPECT_EQ(p.first + 1, p.second);
      EXPECT_EQ(2u, p.count);
    }
  }
}

}  // namespace
}  // namespace phrases
