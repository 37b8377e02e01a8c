#include "base/percent_encode.h"

#include <gtest/gtest.h>

#include "base/ascii.h"

namespace base {
namespace {

bool keep_none(std::string_view, size_t) { return false; }

bool keep_letters(std::string_view text, size_t i) {
  return is_ascii_letter(text[i]);
}

// A rule that looks at a neighbour: a '%' stays only before a digit.
bool keep_escape_starts(std::string_view text, size_t i) {
  if (text[i] != '%') return true;
  return i + 1 < text.size() && is_ascii_digit(text[i + 1]);
}

TEST(AppendPercentEncoded, EscapesWhatTheRuleRefusesInUpperCaseHex) {
  const struct {
    const char* rule_name;
    KeepByte rule;
    std::string_view in;
    std::string out;
  } cases[] = {
      {"none", keep_none, "", "x="},
      {"none", keep_none, "a b", "x=%61%20%62"},
      {"none", keep_none, std::string_view("\0\x7F", 2), "x=%00%7F"},
      {"none", keep_none, "\xC3\xA9\xFF", "x=%C3%A9%FF"},
      {"letters", keep_letters, "aZ/?&=#", "x=aZ%2F%3F%26%3D%23"},
      {"letters", keep_letters, "\x8F:\xF0", "x=%8F%3A%F0"},
      {"escape starts", keep_escape_starts, "%41%", "x=%41%25"},
      {"escape starts", keep_escape_starts, "a%%2 %z", "x=a%25%2 %25z"},
  };
  for (const auto& c : cases) {
    std::string out = "x=";
    append_percent_encoded(c.in, c.rule, &out);
    EXPECT_EQ(c.out, out) << c.rule_name << ": " << c.in;
  }
}

}  // namespace
}  // namespace base
