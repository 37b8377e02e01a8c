// Work handed to a second thread only when there is enough of it.

#ifndef SRC_PHRASES_SECOND_THREAD_H_
#define SRC_PHRASES_SECOND_THREAD_H_

#include <cstddef>
#include <thread>
#include <utility>

namespace phrases {

// Below this many items, starting a thread costs more than sharing the
// work saves.
inline constexpr size_t kWorthAThread = size_t{1} << 16;

// Runs `work` on a second thread when `items` is at least `kWorthAThread`;
// otherwise runs it here and now. The thread, if any, is joined when the
// returned object is destroyed, so keep it until the result is needed.
template <typename Work>
std::jthread run_beside(size_t items, Work&& work) {
  if (items >= kWorthAThread) return std::jthread(std::forward<Work>(work));
  work();
  return std::jthread();
}

}  // namespace phrases

#endif  // SRC_PHRASES_SECOND_THREAD_H_
