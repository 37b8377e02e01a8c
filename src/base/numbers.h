// Numbers read from text, and written as text.

#ifndef SRC_BASE_NUMBERS_H_
#define SRC_BASE_NUMBERS_H_

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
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

// A finite number in decimal notation, of either sign ("-0.5", "10.83"), read
// as `parse_non_negative` reads it; never -0.
std::optional<double> parse_finite(std::string_view text);

// Appends the shortest text that reads back as `value` ("10.83", not
// "10.830000"; "3" for a whole number), as std::to_chars without a precision
// gives it.
template <typename Number>
void append_shortest(std::string* out, Number value) {
  char buf[32];
  out->append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

}  // namespace base

#endif  // SRC_BASE_NUMBERS_H_
