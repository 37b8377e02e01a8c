#include "search/json_answer.h"

#include <gtest/gtest.h>

#include <string>

namespace search {
namespace {

// An array of `n` numbers 0..n-1, with room after it for the parser to read
// in place when `padded`.
std::string numbers(int n, bool padded) {
  std::string body = "[";
  for (int i = 0; i < n; ++i) body += (i ? "," : "") + std::to_string(i);
  body += "]";
  if (padded) body.reserve(body.size() + simdjson::SIMDJSON_PADDING);
  return body;
}

// One parser serves answers that grow by a little and a lot, shrink, come
// with and without padding, and fail: each answer is read whole.
TEST(JsonAnswer, ReusesOneParserForAnswersOfAnySize) {
  auto parser = std::make_shared<JsonParser>();
  for (const int n : {10, 11, 5000, 5001, 5200, 3, 100000, 7}) {
    for (const bool padded : {true, false}) {
      std::string error;
      const std::string body = numbers(n, padded);
      const std::optional<JsonAnswer> answer =
          JsonAnswer::parse(body, parser, &error);
      ASSERT_TRUE(answer) << n << ": " << error;
      simdjson::dom::array items;
      ASSERT_EQ(simdjson::SUCCESS, answer->root().get(items));
      ASSERT_EQ(static_cast<size_t>(n), items.size());
      int64_t last = -1;
      ASSERT_EQ(simdjson::SUCCESS, items.at(n - 1).get(last));
      EXPECT_EQ(n - 1, last);
    }
    std::string error;
    EXPECT_FALSE(JsonAnswer::parse(numbers(n, true) + ",", parser, &error));
    EXPECT_NE(std::string::npos, error.find("JSON parse error")) << error;
  }
}

}  // namespace
}  // namespace search
