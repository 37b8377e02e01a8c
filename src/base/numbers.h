// Numbers read from text.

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

// A whole number of 0 or more, read as `parse_int64` reads it ("-0" is 0).
// Nothing for anything else ("-1", "2.5", "", "7x", a value beyond int64_t).
std::optional<uint64_t> parse_count(std::string_view text);

// A finite number of 0 or more in decimal notation ("10.83", "1e3", "+2"),
// white space around it ignored; never -0. Nothing for anything else ("-1",
// "inf", "nan", "0x10", "").
std::optional<double> parse_non_negative(std::string_view text);

}  // namespace base

#endif  // SRC_BASE_NUMBERS_H_
