// Lengths of time in milliseconds, the unit of every time an event or a run
// holds, and the day an instant falls on.

#ifndef SRC_BASE_TIME_UNITS_H_
#define SRC_BASE_TIME_UNITS_H_

#include <cstdint>

namespace base {

inline constexpr int64_t kMinuteMs = 60 * 1000;
inline constexpr int64_t kDayMs = 24 * 60 * kMinuteMs;

// The day, counted from the Unix epoch in UTC, of the instant `ms`
// milliseconds after it: rounded down, so that an instant before the epoch
// falls on a negative day (-1 ms on day -1).
constexpr int64_t day_of(int64_t ms) {
  return ms / kDayMs - (ms % kDayMs < 0 ? 1 : 0);
}

}  // namespace base

#endif  // SRC_BASE_TIME_UNITS_H_
