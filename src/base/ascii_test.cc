#include "base/ascii.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace base {
namespace {

// Every byte against C's own tests in the "C" locale, the reference these
// helpers stand in for: a byte beyond ASCII is no letter, digit or space
// and keeps its case.
TEST(Ascii, EveryByteIsClassedAndCasedAsInTheCLocale) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    SCOPED_TRACE(b);
    EXPECT_EQ(std::isalpha(b) != 0, is_ascii_letter(c));
    EXPECT_EQ(std::isupper(b) != 0, is_ascii_upper(c));
    EXPECT_EQ(std::isdigit(b) != 0, is_ascii_digit(c));
    EXPECT_EQ(std::isspace(b) != 0, is_ascii_space(c));
    EXPECT_EQ(static_cast<char>(std::tolower(b)), ascii_lower(c));
    EXPECT_EQ(static_cast<char>(std::toupper(b)), ascii_upper(c));
    const int hex =
        std::isxdigit(b) ? std::stoi(std::string(1, c), nullptr, 16) : -1;
    EXPECT_EQ(hex, hex_value(c));
  }
}

TEST(Ascii, HexDigitsAreTheLowFourBitsInEitherCase) {
  const struct {
    uint64_t v;
    char lower;
    char upper;
  } cases[] = {
      {0, '0', '0'},    {9, '9', '9'},
      {10, 'a', 'A'},   {15, 'f', 'F'},
      {0x1B, 'b', 'B'}, {0xFFFFFFFFFFFFFFF0ull, '0', '0'},
      {0xC3, '3', '3'}, {0xFFFFFFFFFFFFFFFEull, 'e', 'E'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(c.lower, hex_digit(c.v));
    EXPECT_EQ(c.upper, upper_hex_digit(c.v));
    EXPECT_EQ(static_cast<int>(c.v & 0xF), hex_value(hex_digit(c.v)));
  }
}

// The lists' hot loops use these at compile time too.
static_assert(ascii_lower('Q') == 'q' && is_ascii_upper('Z') &&
              !is_ascii_upper('[') && hex_value('F') == 15);

}  // namespace
}  // namespace base
