#include "chains/article_key.h"

#include <gtest/gtest.h>

#include <string>

namespace chains {
namespace {

TEST(IsArticleKey, TakesOnlyShortKeysOfUnreservedCharacters) {
  const std::string longest = "p=" + std::string(kMaxKeyChars, '9');
  const struct {
    std::string key;
    bool ok;
  } cases[] = {
      {"p=1", true},
      {"p=Az09._~-", true},
      {"p=%2E%2e%41", true},
      {longest, true},
      {"p=" + std::string(kMaxKeyChars - 1, '9') + "%39", true},
      {"p=", false},
      {longest + "9", false},
      {"p=1&p=2", false},
      {"p=1#top", false},
      {"p=a b", false},
      {"p=a\tb", false},
      {"p=a\rb", false},
      {"p=a\nb", false},
      {std::string("p=a\0b", 5), false},
      {"p=a\x7f", false},
      {"p=\xc3\xa9", false},
      {"p=%2F", false},
      {"p=%25", false},
      {"p=%0a", false},
      {"p=%2", false},
      {"p=%zz", false},
      {"P=1", false},
      {"q=1", false},
      {"conceptTermsHighFreq", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ok, is_article_key(c.key)) << c.key;
  }
}

}  // namespace
}  // namespace chains
