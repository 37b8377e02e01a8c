// Whole numbers read from text.

#ifndef SRC_BASE_NUMBERS_H_
#define SRC_BASE_NUMBERS_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

// The whole number in `text`: an optional sign and decimal digits, with
// white space around them ignored. Nothing for anything else ("3.0", "7d",
// "", a value beyond int64_t).
std::optional<int64_t> parse_int64(std::string_view text);

}  // namespace base

#endif  // SRC_BASE_NUMBERS_H_
