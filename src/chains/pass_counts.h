// What the chain pass met, counted as it goes.

#ifndef SRC_CHAINS_PASS_COUNTS_H_
#define SRC_CHAINS_PASS_COUNTS_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace chains {

// Plain counters, so that counting costs the per-event loop no allocation.
struct PassCounts {
  // Searches whose term was kept.
  int64_t searches = 0;
  // Clicks on a result, whatever became of them.
  int64_t clicks = 0;
  // Chains a click on an article completed, and those ended without
  // counting: by an event of type 1, or by a click whose link names no
  // article.
  int64_t completed = 0;
  int64_t discarded = 0;
  // Completed chains by their number of distinct terms; the last holds
  // the longer ones too.
  static constexpr size_t kLongest = 20;
  std::array<int64_t, kLongest + 1> lengths{};
};

}  // namespace chains

#endif  // SRC_CHAINS_PASS_COUNTS_H_
