// Whole numbers written for a person to read.

#ifndef SRC_BASE_THOUSANDS_H_
#define SRC_BASE_THOUSANDS_H_

#include <cstdint>
#include <string>

namespace base {

// `n` in decimal with a comma between groups of three digits, counted from
// the right: "11,739,479". For progress lines only; files keep plain digits.
std::string group_thousands(uint64_t n);

// The words for `n` things: `one` for 1, `many` for any other count, 0
// too ("0 terms").
constexpr const char* plural(uint64_t n, const char* one, const char* many) {
  return n == 1 ? one : many;
}

// `n` grouped as `group_thousands` does, a space and `plural`'s words:
// "1 line", "12,345 lines".
std::string counted(uint64_t n, const char* one, const char* many);

}  // namespace base

#endif  // SRC_BASE_THOUSANDS_H_
