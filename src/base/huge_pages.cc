#include "base/huge_pages.h"

#include <sys/mman.h>

#include <cstdlib>

namespace base {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t rounded_up(size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

void* allocate_huge(size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  if (bytes > static_cast<size_t>(-1) - kHugePage) throw std::bad_alloc();
  const size_t size = rounded_up(bytes);
  void* block = std::aligned_alloc(kHugePage, size);
  if (block == nullptr) throw std::bad_alloc();
  // Only advice: without huge pages the block works all the same.
  ::madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void free_huge(void* block, size_t bytes) noexcept {
  if (bytes < kHugePage) {
    ::operator delete(block);
  } else {
    std::free(block);
  }
}

}  // namespace base
