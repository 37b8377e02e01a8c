#include "chains/search_term.h"

#include <gtest/gtest.h>

namespace chains {
namespace {

TEST(FilterSearchTerm, DecodesOnceThenTurnsPlusIntoSpaceThenLowerCases) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"Install%20Guide", "install guide"},
      {"a+b", "a b"},
      {"a%2Bb", "a b"},
      {"%E2%82%AC", "\xe2\x82\xac"},  // €
      {"%e2%82%ac", "\xe2\x82\xac"},  // lower-case hex
      {"%zz", "%zz"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%FF", "\xef\xbf\xbd"},                 // U+FFFD
      {"%E2%82", "\xef\xbf\xbd"},              // truncated: one U+FFFD
      {"%C0%AF", "\xef\xbf\xbd\xef\xbf\xbd"},  // never valid: two
      {"%E2%82%41",
       "\xef\xbf\xbd"
       "a"},  // then a plain A
      {"%2520", "%20"},
      {"caf%C3%A9 CAF\xc3\x89", "caf\xc3\xa9 caf\xc3\xa9"},
      {"\xc4\xb0stanbul", "i\xcc\x87stanbul"},  // İ: full mapping
      {"\xce\x9f\xce\x94\xce\x9f\xce\xa3",
       "\xce\xbf\xce\xb4\xce\xbf\xcf\x82"},  // ΟΔΟΣ: final sigma
      {"", ""},
      {"%%41", "%a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, filterSearchTerm(c.in));
  }
}

}  // namespace
}  // namespace chains
