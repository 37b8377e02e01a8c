#include "base/look_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base {
namespace {

// What the ring handed out: each item, when (pushes so far) and what
// `after_current` showed of the items behind it.
struct Seen {
  int item;
  size_t at_push;
  int after1;  // -1: none held
  int after3;
};

template <size_t D>
std::vector<Seen> run(int n) {
  LookAhead<int, D> ring;
  std::vector<Seen> seen;
  size_t pushes = 0;
  const auto ready = [&](const int& item) {
    const int* a1 = ring.after_current(1);
    const int* a3 = ring.after_current(3);
    seen.push_back({item, pushes, a1 ? *a1 : -1, a3 ? *a3 : -1});
  };
  for (int i = 0; i < n; ++i) {
    ring.push(ready) = i;
    ++pushes;
  }
  EXPECT_EQ(static_cast<size_t>(n), ring.pushed());
  ring.flush(ready);
  EXPECT_EQ(0u, ring.pushed());
  return seen;
}

// Every item comes out once, in order: while pushing, `D` pushes after it
// went in (as the push that needs its slot begins); the rest at the flush.
// Items behind the current one are visible only once pushed.
TEST(LookAhead, HandsOutEachItemDistanceLaterInOrder) {
  constexpr size_t kD = 4;
  for (const int n : {0, 1, 3, 4, 5, 11}) {
    const std::vector<Seen> seen = run<kD>(n);
    ASSERT_EQ(static_cast<size_t>(n), seen.size()) << n;
    for (int i = 0; i < n; ++i) {
      const Seen& s = seen[static_cast<size_t>(i)];
      EXPECT_EQ(i, s.item) << n;
      const size_t pushed = static_cast<size_t>(i) + kD;
      const bool by_push = pushed < static_cast<size_t>(n);
      EXPECT_EQ(by_push ? pushed : static_cast<size_t>(n), s.at_push)
          << "item " << i << " of " << n;
      EXPECT_EQ(i + 1 < n ? i + 1 : -1, s.after1) << i << " of " << n;
      EXPECT_EQ(i + 3 < n ? i + 3 : -1, s.after3) << i << " of " << n;
    }
  }
}

// A slot keeps its last item's contents, so buffers are reused; a flushed
// ring starts again with the same slots.
TEST(LookAhead, SlotsKeepTheirContentsAcrossPushesAndFlushes) {
  LookAhead<std::string, 2> ring;
  std::vector<std::string> out;
  const auto ready = [&](const std::string& s) { out.push_back(s); };
  ring.push(ready) = "a";
  ring.push(ready) = "b";
  EXPECT_EQ("a", ring.push(ready)) << "the slot of the item handed out";
  ring.flush(ready);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "a"}), out);
  EXPECT_EQ("a", ring.push(ready)) << "a flushed ring starts at slot 0";
}

}  // namespace
}  // namespace base
