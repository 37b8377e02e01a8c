#include "base/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace base {
namespace {

TEST(HugePageAllocator, HoldsSmallAndLargeVectorsAndLargeOnesAreAligned) {
  for (const size_t n : {size_t{2}, size_t{1000}, size_t{3} << 20}) {
    SCOPED_TRACE(n);
    std::vector<uint32_t, HugePageAllocator<uint32_t>> v(n, 7);
    v.back() = 9;
    EXPECT_EQ(7u, v.front());
    EXPECT_EQ(9u, v.back());
    if (n * sizeof(uint32_t) >= (size_t{2} << 20)) {
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(v.data()) % (size_t{2} << 20));
    }
    v.resize(n * 2, 5);  // moves to a larger block and frees the old one
    EXPECT_EQ(9u, v[n - 1]);
    EXPECT_EQ(5u, v.back());
  }
}

}  // namespace
}  // namespace base
