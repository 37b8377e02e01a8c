#include "base/json_text.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace base {
namespace {

std::string as_json_string(std::string_view s) {
  std::string out;
  append_json_string(s, &out);
  return out;
}

TEST(JsonText, EscapesIntoPureAscii) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain text", R"("plain text")"},
      {"say \"hi\" \\o/", R"("say \"hi\" \\o/")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"caf\xc3\xa9", R"("caf\u00e9")"},
      {"\xe2\x82\xac", R"("\u20ac")"},
      {"\xef\xbf\xbd", R"("\ufffd")"},
      {"\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},
      {"a/b", R"("a/b")"},
      {"bad \xff byte", R"("bad \ufffd byte")"},
      // One replacement per maximal ill-formed part, as for search terms.
      {"\xe2\x82x\x80\x80", R"("\ufffdx\ufffd\ufffd")"},
      {"", R"("")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, as_json_string(c.in));
  }
}

TEST(JsonText, WritesObjectsAndArraysOnOneLine) {
  const std::map<std::string, std::vector<std::string>> map = {
      {"a", {"x", "y"}}, {"b", {}}};
  std::string out;
  append_json_object(
      map,
      [](const std::vector<std::string>& v, std::string* o) {
        append_json_string_array(v, o);
      },
      &out);
  EXPECT_EQ(R"({"a": ["x", "y"], "b": []})", out);
}

}  // namespace
}  // namespace base
