#include "chains/create_search_chains.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace chains {
namespace {

TEST(EarliestTime, SubtractsWholeDaysInMilliseconds) {
  EXPECT_EQ(1700000000000, earliest_time(1700000000000, 0));
  EXPECT_EQ(1700000000000 - 7 * 86400000LL, earliest_time(1700000000000, 7));
  EXPECT_EQ(1700000000000 + 86400000LL, earliest_time(1700000000000, -1));
  EXPECT_THROW(earliest_time(0, INT64_MAX / 1000), std::runtime_error);
}

}  // namespace
}  // namespace chains
