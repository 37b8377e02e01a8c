#include "chains/create_search_chains.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace chains {
namespace {

TEST(ParseWholeNumber, AcceptsASignedDecimalWithSpaceAround) {
  const struct {
    const char* in;
    int64_t out;
  } ok[] = {
      {"7", 7},
      {" 7 ", 7},
      {"+7", 7},
      {"-1", -1},
      {"0", 0},
      {"\t10\n", 10},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
  };
  for (const auto& c : ok) {
    EXPECT_EQ(c.out, parse_whole_number(c.in, "N")) << c.in;
  }
  for (const char* bad :
       {"", " ", "3.0", "7d", "abc", "+", "-", "1 2", "+-1", "0x10", "1e3",
        "9223372036854775808", "-9223372036854775809"}) {
    EXPECT_THROW(parse_whole_number(bad, "N"), std::runtime_error) << bad;
  }
}

TEST(EarliestTime, SubtractsWholeDaysInMilliseconds) {
  EXPECT_EQ(1700000000000, earliest_time(1700000000000, 0));
  EXPECT_EQ(1700000000000 - 7 * 86400000LL, earliest_time(1700000000000, 7));
  EXPECT_EQ(1700000000000 + 86400000LL, earliest_time(1700000000000, -1));
  EXPECT_THROW(earliest_time(0, INT64_MAX / 1000), std::runtime_error);
}

}  // namespace
}  // namespace chains
