#include "search/query_params.h"

#include <gtest/gtest.h>

namespace search {
namespace {

TEST(CursorMarkParam, EncodesEveryByteThatCouldChangeTheQuery) {
  const struct {
    std::string mark;
    std::string param;
  } cases[] = {
      {"*", "&cursorMark=%2A"},
      {"AoE/ZXZlbnQ+=", "&cursorMark=AoE%2FZXZlbnQ%2B%3D"},
      {"a&rows=1#x", "&cursorMark=a%26rows%3D1%23x"},
      {"A-z.0_9~", "&cursorMark=A-z.0_9~"},
      {"\xC3\xA9 %", "&cursorMark=%C3%A9%20%25"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.param, cursor_mark_param(c.mark)) << c.mark;
  }
}

}  // namespace
}  // namespace search
