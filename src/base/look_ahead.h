// A ring that holds items back for a fixed number of steps.

#ifndef SRC_BASE_LOOK_AHEAD_H_
#define SRC_BASE_LOOK_AHEAD_H_

#include <array>
#include <cstddef>

namespace base {

// Holds the latest `Distance` items pushed: once that many are held, each
// push hands the oldest to its caller first. Lookups in tables larger than
// the caches go this way: the memory an item will need is fetched when it is
// pushed and used when it comes out, `Distance` items later, so that the
// waits of several items overlap.
//
// Items are filled in place, and a slot keeps what its last item left there,
// so that an item's buffers are reused rather than allocated anew. Entirely
// inline: the ring sits in the innermost loops of the counting passes.
template <typename T, size_t Distance>
class LookAhead {
 public:
  static_assert(Distance > 0);

  // Hands the oldest item to `ready` when `Distance` are held, then gives the
  // slot of the new item for the caller to fill.
  template <typename Ready>
  T& push(Ready&& ready) {
    if (pushed_ - taken_ == Distance) take(ready);
    return items_[pushed_++ % Distance];
  }

  // Hands every held item to `ready`, oldest first; the ring is then empty
  // and its count of pushes starts again.
  template <typename Ready>
  void flush(Ready&& ready) {
    while (taken_ < pushed_) take(ready);
    pushed_ = taken_ = 0;
  }

  // While an item is with `ready`: the item pushed `steps` after it, or null
  // when none is held yet. For work done on an item a few steps before its
  // turn.
  T* after_current(size_t steps) {
    const size_t k = taken_ + steps;
    return k < pushed_ ? &items_[k % Distance] : nullptr;
  }

  // The items pushed since the last flush.
  size_t pushed() const { return pushed_; }

 private:
  template <typename Ready>
  void take(Ready& ready) {
    ready(items_[taken_ % Distance]);
    ++taken_;
  }

  std::array<T, Distance> items_{};
  size_t pushed_ = 0;
  size_t taken_ = 0;
};

}  // namespace base

#endif  // SRC_BASE_LOOK_AHEAD_H_
