// Whole numbers written for a person to read.

#ifndef SRC_BASE_THOUSANDS_H_
#define SRC_BASE_THOUSANDS_H_

#include <cstdint>
#include <string>

namespace base {

// `n` in decimal with a comma between groups of three digits, counted from
// the right: "11,739,479". For progress lines only; files keep plain digits.
std::string group_thousands(uint64_t n);

}  // namespace base

#endif  // SRC_BASE_THOUSANDS_H_
