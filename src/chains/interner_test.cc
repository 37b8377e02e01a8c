#include "chains/interner.h"

#include <gtest/gtest.h>

#include <string>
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

}  // namespace
}  // namespace chains
