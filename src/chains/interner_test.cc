#include "chains/interner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace chains {
namespace {

using namespace std::string_literals;

// Texts that share prefixes, hold NUL bytes or are empty must stay apart,
// and every id and text must survive the table's growth.
TEST(Interner, GivesIdsInOrderOfFirstSightThroughGrowth) {
  const std::vector<std::string> tricky = {
      "", "a", "ab", "a\0b"s, "a\0"s, "ba", "é", std::string(300, 'x')};
  std::vector<std::string> texts = tricky;
  for (int i = 0; i < 5000; ++i) texts.push_back("s" + std::to_string(i));

  // Hashes taken before the table grew still find the texts.
  std::vector<uint64_t> hashes;
  for (const std::string& text : texts) hashes.push_back(Interner::hash(text));

  Interner in;
  for (size_t k = 0; k < texts.size(); ++k) {
    ASSERT_EQ(k, in.id(texts[k])) << texts[k];
  }
  for (size_t k = 0; k < texts.size(); ++k) {
    EXPECT_EQ(k, in.id(texts[k])) << "seen again: " << texts[k];
    EXPECT_EQ(k, in.find(texts[k])) << texts[k];
    EXPECT_EQ(k, in.find(texts[k], hashes[k])) << texts[k];
    EXPECT_EQ(k, in.id(texts[k], hashes[k])) << texts[k];
    EXPECT_EQ(texts[k], in.text(static_cast<uint32_t>(k)));
  }
  EXPECT_EQ(texts.size(), in.size());
  EXPECT_FALSE(in.find("s5000"));
  EXPECT_FALSE(in.find("a\0c"s));
  EXPECT_EQ(texts.size(), in.size()) << "find added a text";

  in.clear();
  EXPECT_EQ(0u, in.size());
  EXPECT_FALSE(in.find("a"));
  EXPECT_EQ(0u, in.id("b"));
}

// Two texts whose hashes agree in their high half (the tag a slot keeps)
// and in the bit that picks their first slot in a table of 2, found among
// numbered texts: a few hundred thousand hold such a pair.
std::pair<std::string, std::string> texts_with_one_tag_and_start() {
  const auto text = [](uint32_t i) { return "t" + std::to_string(i); };
  for (uint32_t n = 1 << 19;; n *= 2) {
    std::vector<std::pair<uint64_t, uint32_t>> keys;
    for (uint32_t i = 0; i < n; ++i) {
      const uint64_t h = Interner::hash(text(i));
      keys.emplace_back((h >> 32) << 1 | (h & 1), i);
    }
    std::sort(keys.begin(), keys.end());
    for (size_t k = 1; k < keys.size(); ++k) {
      if (keys[k].first == keys[k - 1].first) {
        return {text(keys[k - 1].second), text(keys[k].second)};
      }
    }
  }
}

// Lookups compare the texts, not just the 32 bits of hash a slot keeps:
// among millions of visitors two share them now and then.
TEST(Interner, TellsApartTextsThatShareTheirTagAndSlot) {
  const auto [a, b] = texts_with_one_tag_and_start();
  ASSERT_NE(a, b);
  ASSERT_EQ(Interner::hash(a) >> 32, Interner::hash(b) >> 32);

  Interner in(2);
  EXPECT_EQ(0u, in.id(a));
  EXPECT_FALSE(in.find(b)) << b << " found as " << a;
  EXPECT_EQ(1u, in.id(b)) << b << " given the id of " << a;
  EXPECT_EQ(0u, in.find(a));
  EXPECT_EQ(1u, in.find(b));
  EXPECT_EQ(b, in.text(1));
}

}  // namespace
}  // namespace chains
