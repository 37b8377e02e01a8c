#include "base/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace base {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// A block ends at the page after its last byte, not at the huge page: the
// kernel backs the whole huge pages of a block with huge pages and the rest
// with small ones, so a 3 MiB table does not take 4 MiB.
size_t rounded_up(size_t bytes) {
  static const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace

// Large blocks are mapped apart rather than taken from malloc: freeing one
// gives its memory back at once, and malloc, which would raise its own
// threshold for mapping blocks apart to the size of the largest one freed,
// keeps mapping the text and ranking buffers that come later apart too, so
// that they are given back when freed instead of lingering in its heap.
void* allocate_huge(size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  if (bytes > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();
  const size_t size = rounded_up(bytes);
  // One huge page more than needed, to cut an aligned block out of it.
  const size_t mapped = size + kHugePage;
  void* map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) throw std::bad_alloc();
  const auto at = reinterpret_cast<uintptr_t>(map);
  const uintptr_t begin = (at + kHugePage - 1) / kHugePage * kHugePage;
  if (begin > at) ::munmap(map, begin - at);
  const size_t tail = at + mapped - (begin + size);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(begin + size), tail);
  void* block = reinterpret_cast<void*>(begin);
  // Only advice: without huge pages the block works all the same.
  ::madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void free_huge(void* block, size_t bytes) noexcept {
  if (bytes < kHugePage) {
    ::operator delete(block);
  } else {
    ::munmap(block, rounded_up(bytes));
  }
}

}  // namespace base
