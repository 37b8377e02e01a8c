#include "base/utf8.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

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

TEST(Utf8, StepsBackOneCharacter) {
  const struct {
    std::string_view in;
    char32_t cp;
    int len;
  } cases[] = {
      {"a", U'a', 1},
      {"x\xc3\xa9", 0xE9, 2},
      {"\xe2\x80\x83", 0x2003, 3},
      {"ab\xf0\x9f\x98\x80", 0x1F600, 4},
      // A stray continuation byte after a whole character is one bad byte,
      // not part of the character before it.
      {"\xc2\xa0\x80", 0xFFFD, 1},
      {" \x80", 0xFFFD, 1},
      {"\x80", 0xFFFD, 1},
      {"\xe2\x80", 0xFFFD, 2},  // truncated
      {"\xff", 0xFFFD, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const Utf8Char u = decode_utf8_before_or_fffd(c.in, c.in.size());
    EXPECT_EQ(c.cp, u.cp);
    EXPECT_EQ(c.len, u.len);
  }
}

// ICU counts offsets in int32_t; decoding must not depend on how far into
// the text a character lies. The text is a sparse mapping: only the pages
// written to take memory.
TEST(Utf8, DecodesBeyondTwoGibibytes) {
  const size_t size = (size_t{3} << 30);
  void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (map == MAP_FAILED) GTEST_SKIP() << "no room for a 3 GiB mapping";
  char* bytes = static_cast<char*>(map);
  const size_t at = (size_t{1} << 31) + 5;
  std::memcpy(bytes + at, "\xc3\xa9", 2);
  const std::string_view text(bytes, size);
  const Utf8Char next = decode_utf8(text, at);
  const Utf8Char or_fffd = decode_utf8_or_fffd(text, at);
  const Utf8Char before = decode_utf8_before_or_fffd(text, at + 2);
  munmap(map, size);
  EXPECT_EQ(0xE9u, next.cp);
  EXPECT_EQ(2, next.len);
  EXPECT_EQ(0xE9u, or_fffd.cp);
  EXPECT_EQ(2, or_fffd.len);
  EXPECT_EQ(0xE9u, before.cp);
  EXPECT_EQ(2, before.len);
}

}  // namespace
}  // namespace base
