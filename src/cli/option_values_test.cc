#include "cli/option_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace cli {
namespace {

TEST(OptionValues, ReadsCountsAndNonNegativeNumbersAndNothingElse) {
  const struct {
    std::string text;
    std::optional<uint64_t> count;
    std::optional<double> number;
  } cases[] = {
      {"0", 0, 0.0},
      {"20000", 20000, 20000.0},
      {" +3 ", 3, 3.0},
      {"10.83", std::nullopt, 10.83},
      {"1e3", std::nullopt, 1000.0},
      {"-0", 0, 0.0},
      {"-1", std::nullopt, std::nullopt},
      {"-0.5", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {" ", std::nullopt, std::nullopt},
      {"7x", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"+-1", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"1e999", std::nullopt, std::nullopt},
      {"99999999999999999999", std::nullopt, 1e20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    EXPECT_EQ(c.count, parse_count(c.text));
    EXPECT_EQ(c.number, parse_non_negative(c.text));
    EXPECT_EQ(c.count.has_value(), check_count(c.text).empty());
    EXPECT_EQ(c.number.has_value(), check_non_negative(c.text).empty());
  }
  EXPECT_FALSE(std::signbit(*parse_non_negative("-0")));
}

}  // namespace
}  // namespace cli
