#include "base/huge_pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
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

// A large table freed goes back to the system at once, however many came
// before it: none lingers in the heap to swell the peak of what follows.
// A block ends at the page after its last byte, not at the next huge page,
// so that a table of 3 MiB does not hold 4.
TEST(HugePageAllocator, MapsALargeBlockToItsLastPageAndGivesItBackWhenFreed) {
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  for (const size_t bytes : {size_t{4} << 20, (size_t{3} << 20) + 5}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::to_string(bytes) + " bytes, round " +
                   std::to_string(round));
      const size_t mapped = (bytes + page - 1) / page * page;
      char* block = static_cast<char*>(allocate_huge(bytes));
      block[bytes - 1] = 1;
      ASSERT_EQ(0, ::msync(block, mapped, MS_ASYNC));  // mapped
      errno = 0;
      EXPECT_EQ(-1, ::msync(block + mapped, page, MS_ASYNC));
      EXPECT_EQ(ENOMEM, errno);  // nothing mapped past its last page
      free_huge(block, bytes);
      errno = 0;
      EXPECT_EQ(-1, ::msync(block, mapped, MS_ASYNC));
      EXPECT_EQ(ENOMEM, errno);  // no longer mapped
    }
  }
}

}  // namespace
}  // namespace base
