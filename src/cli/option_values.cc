#include "cli/option_values.h"

#include <charconv>
#include <cmath>

#include "base/ascii.h"
#include "base/numbers.h"

namespace cli {
namespace {

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && base::is_ascii_space(t.front())) t.remove_prefix(1);
  while (!t.empty() && base::is_ascii_space(t.back())) t.remove_suffix(1);
  return t;
}

bool in_range(std::string_view value, int64_t least, int64_t most) {
  const std::optional<int64_t> n = base::parse_int64(value);
  return n && *n >= least && *n <= most;
}

}  // namespace

std::optional<uint64_t> parse_count(std::string_view text) {
  const std::optional<int64_t> n = base::parse_int64(text);
  if (!n || *n < 0) return std::nullopt;
  return static_cast<uint64_t>(*n);
}

std::optional<double> parse_non_negative(std::string_view text) {
  std::string_view t = trimmed(text);
  // from_chars takes a minus sign but no plus sign.
  if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() ||
      !std::isfinite(value) || value < 0) {
    return std::nullopt;
  }
  return value == 0 ? 0.0 : value;  // no -0 to print back
}

std::string_view check_count(std::string_view value) {
  return parse_count(value) ? "" : "a whole number of 0 or more";
}

std::string_view check_non_negative(std::string_view value) {
  return parse_non_negative(value) ? "" : "a number of 0 or more";
}

std::string_view check_not_empty(std::string_view value) {
  return value.empty() ? "a value that is not empty" : "";
}

std::string_view check_seconds(std::string_view value) {
  return in_range(value, 1, 24 * 60 * 60)
             ? ""
             : "a whole number of seconds from 1 to 86400";
}

std::string_view check_bytes(std::string_view value) {
  return in_range(value, 1, INT64_MAX) ? ""
                                       : "a whole number of bytes from 1 on";
}

std::string_view check_jobs(std::string_view value) {
  return in_range(value, 1, 100) ? "" : "a whole number from 1 to 100";
}

std::string_view check_minutes(std::string_view value) {
  return in_range(value, 1, INT64_MAX / 60000)
             ? ""
             : "a whole number of minutes from 1 on";
}

}  // namespace cli
