#include "base/utf8.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Utf8, FindsTheFirstInvalidByte) {
  const struct {
    std::string_view in;
    size_t offset;
  } cases[] = {
      {"", std::string_view::npos},
      {"plain ascii", std::string_view::npos},
      {"caf\xc3\xa9 \xe2\x80\x99 \xf0\x9f\x98\x80", std::string_view::npos},
      {"\xef\xbb\xbf"
       "bom",
       std::string_view::npos},
      {"\x80", 0},
      {"a\xc3", 1},
      {"\xc1\xbf", 0},            // overlong two-byte
      {"\xe0\x80\xaf", 0},        // overlong three-byte
      {"\xf0\x80\x80\xaf", 0},    // overlong four-byte
      {"\xed\xbf\xbf", 0},        // surrogate
      {"ok\xf4\x90\x80\x80", 2},  // above U+10FFFF
      {"\xf5\x80\x80\x80", 0},
      {"\xe2\x82x", 0},  // truncated before a non-continuation
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.offset, find_invalid_utf8(c.in));
  }
}

TEST(Utf8, ReplacesEachMaximalSubpartByOneReplacementCharacter) {
  const std::string fffd = "\xef\xbf\xbd";
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\x80\x80", fffd + fffd},             // two stray continuations
      {"\xe2\x82x", fffd + "x"},             // truncated: one for both
      {"\xf0\x9f\x98", fffd},                // truncated at the end
      {"\xc1\xbf", fffd + fffd},             // overlong: lead is no start
      {"\xed\xa0\x80", fffd + fffd + fffd},  // surrogate
      {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"a\xff"
       "b",
       "a" + fffd + "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    std::string out;
    append_utf8_or_fffd(c.in, &out);
    EXPECT_EQ(c.out, out);
  }
}

TEST(Utf8, CountsCodePoints) {
  EXPECT_EQ(0u, count_code_points(""));
  EXPECT_EQ(3u, count_code_points("abc"));
  EXPECT_EQ(3u, count_code_points("\xc3\xa9\xc3\xa9\xc3\xa9"));
  EXPECT_EQ(2u, count_code_points("a\xf0\x9f\x98\x80"));
}

}  // namespace
}  // namespace base
