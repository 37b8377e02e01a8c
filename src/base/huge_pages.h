// Memory for large tables that are read at random, backed by huge pages
// where the system offers them.

#ifndef SRC_BASE_HUGE_PAGES_H_
#define SRC_BASE_HUGE_PAGES_H_

#include <cstddef>
#include <new>

namespace base {

// Allocates `bytes`; a block of 2 MiB or more is mapped apart, aligned to
// 2 MiB and marked for transparent huge pages, and goes back to the system
// as soon as it is freed. Throws `std::bad_alloc` when memory runs out.
void* allocate_huge(size_t bytes);

// Frees a block of `bytes` from `allocate_huge`.
void free_huge(void* block, size_t bytes) noexcept;

// A standard allocator over `allocate_huge`. A table of tens of megabytes
// read at random misses the TLB on nearly every access with 4 KiB pages;
// with 2 MiB pages its page entries fit in the TLB.
template <typename T>
struct HugePageAllocator {
  using value_type = T;

  HugePageAllocator() = default;
  template <typename U>
  HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(allocate_huge(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { free_huge(p, n * sizeof(T)); }

  template <typename U>
  bool operator==(const HugePageAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace base

#endif  // SRC_BASE_HUGE_PAGES_H_
