#include "base/ordered_map.h"

#include <gtest/gtest.h>

#include <sstream>

namespace base {
namespace {

std::string render(const OrderedMap<int>& m) {
  std::ostringstream out;
  for (const auto& [key, value] : m) out << key << "=" << value << " ";
  return out.str();
}

TEST(OrderedMap, KeepsFirstInsertionOrder) {
  OrderedMap<int> m;
  m.set("b", 1);
  m.set("a", 2);
  m.set("b", 3);
  m["c"] += 4;
  EXPECT_EQ("b=3 a=2 c=4 ", render(m));
  EXPECT_TRUE(m.contains("a"));
  EXPECT_EQ(nullptr, m.find("z"));
}

TEST(OrderedMap, EraseMovesLaterKeysUpAndForgetsThePlace) {
  OrderedMap<int> m = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
  m.erase("b");
  m.erase("missing");
  EXPECT_EQ("a=1 c=3 d=4 ", render(m));
  // Lookups after the erased key still find their own values.
  ASSERT_NE(nullptr, m.find("d"));
  EXPECT_EQ(4, *m.find("d"));
  m.set("b", 5);
  EXPECT_EQ("a=1 c=3 d=4 b=5 ", render(m));
  m.erase("a");
  m.erase("b");
  EXPECT_EQ("c=3 d=4 ", render(m));
  EXPECT_EQ(2u, m.size());
}

}  // namespace
}  // namespace base
