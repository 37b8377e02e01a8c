#include "base/numbers.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(ParseInt64, TakesSignedDecimalsWithSurroundingSpace) {
  const struct {
    const char* in;
    std::optional<int64_t> out;
  } cases[] = {
      {"0", 0},
      {"30", 30},
      {" 7\n", 7},
      {"+5", 5},
      {"-3", -3},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"3.0", std::nullopt},
      {"7d", std::nullopt},
      {"abc", std::nullopt},
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {"007", 7},
      {"\t10\n", 10},
      {"-9223372036854775809", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, parse_int64(c.in)) << c.in;
}

}  // namespace
}  // namespace base
