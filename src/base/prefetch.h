// Hints that start loading memory into the caches before it is used.

#ifndef SRC_BASE_PREFETCH_H_
#define SRC_BASE_PREFETCH_H_

namespace base {

// Starts loading the cache line of `p`, to be read soon. Only a hint: `p`
// need not point to valid memory, and nothing waits for the load.
inline void prefetch_read(const void* p) { __builtin_prefetch(p, 0); }

// The same for a line that will be written: it is fetched for ownership, so
// the write that follows does not wait for other cores to let go of it.
inline void prefetch_write(const void* p) { __builtin_prefetch(p, 1); }

}  // namespace base

#endif  // SRC_BASE_PREFETCH_H_
