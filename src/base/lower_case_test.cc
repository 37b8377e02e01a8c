#include "base/lower_case.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(LowerCase, UsesTheFullMappingWithoutLocale) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"Sales REPORT", "sales report"},
      {"CAF\xc3\x89", "caf\xc3\xa9"},
      {"\xc4\xb0", "i\xcc\x87"},                 // İ -> i + combining dot
      {"\xce\x9f\xce\xa3", "\xce\xbf\xcf\x82"},  // final sigma
      {"\xe1\xba\x9e", "\xc3\x9f"},              // capital sharp s
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, to_lower(c.in)) << c.in;
}

}  // namespace
}  // namespace base
