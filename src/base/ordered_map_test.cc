#include "base/ordered_map.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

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

// Enough keys to grow the index many times, long ones (stored outside the
// string) among short ones (stored inside it, so they move when the map
// grows); copies and moves keep finding every key by its own value.
TEST(OrderedMap, FindsEveryKeyThroughGrowthErasureCopiesAndMoves) {
  const auto key = [](int i) {
    return i % 3 == 0 ? "p=" + std::to_string(i)
                      : std::string(40, 'k') + std::to_string(i);
  };
  constexpr int kKeys = 5000;
  OrderedMap<int> m;
  for (int i = 0; i < kKeys; ++i) m.set(key(i), i);
  for (int i = 0; i < kKeys; i += 7) m.erase(key(i));
  OrderedMap<int> copy = m;
  const OrderedMap<int> moved = std::move(m);
  copy.set("new", -1);
  size_t place = 0;
  for (int i = 0; i < kKeys; ++i) {
    SCOPED_TRACE(key(i));
    if (i % 7 == 0) {
      EXPECT_FALSE(moved.contains(key(i)));
      EXPECT_EQ(nullptr, copy.find(key(i)));
      continue;
    }
    ASSERT_NE(nullptr, moved.find(key(i)));
    EXPECT_EQ(i, *moved.find(key(i)));
    EXPECT_EQ(i, *copy.find(key(i)));
    EXPECT_EQ(place, copy.place(key(i)));
    EXPECT_EQ(key(i), copy.key_at(place++));
  }
  EXPECT_EQ(place, moved.size());
  EXPECT_EQ(place, *copy.place("new"));
  EXPECT_FALSE(moved.contains("new"));
}

// Reserving after some keys stand, more or less than they number, keeps
// their order and their places, and keys added afterwards are found.
TEST(OrderedMap, ReserveKeepsOrderAndPlaces) {
  OrderedMap<int> m = {{"c", 1}, {"a", 2}, {"b", 3}};
  m.reserve(1);
  m.reserve(1000);
  for (int i = 0; i < 1000; ++i) m.set("k" + std::to_string(i), i);
  EXPECT_EQ(0u, m.place("c"));
  EXPECT_EQ(2u, m.place("b"));
  EXPECT_EQ(1003u, m.size());
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(3u + i, m.place("k" + std::to_string(i)));
  }
  EXPECT_EQ("c=1 a=2 b=3 k0=0 ", render(m).substr(0, 17));
}

}  // namespace
}  // namespace base
