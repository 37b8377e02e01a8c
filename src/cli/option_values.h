// Reading the values of command options.

#ifndef SRC_CLI_OPTION_VALUES_H_
#define SRC_CLI_OPTION_VALUES_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace cli {

// A whole number of 0 or more: decimal digits, an optional '+', white space
// around them ignored. Nothing for anything else ("-1", "2.5", "", "7x", a
// value beyond int64_t).
std::optional<uint64_t> parse_count(std::string_view text);

// A finite number of 0 or more in decimal notation ("10.83", "1e3", "+2"),
// white space around it ignored. Nothing for anything else ("-1", "inf",
// "nan", "0x10", "").
std::optional<double> parse_non_negative(std::string_view text);

// Checks for `Option::check`: empty when `value` is fine, else what a value
// must be.
std::string_view check_count(std::string_view value);
std::string_view check_non_negative(std::string_view value);
std::string_view check_not_empty(std::string_view value);
// A whole number of seconds from 1 to a day, of bytes from 1 on, of
// requests at once from 1 to 100, of minutes from 1 on whose milliseconds
// fit in 64 bits.
std::string_view check_seconds(std::string_view value);
std::string_view check_bytes(std::string_view value);
std::string_view check_jobs(std::string_view value);
std::string_view check_minutes(std::string_view value);

}  // namespace cli

#endif  // SRC_CLI_OPTION_VALUES_H_
