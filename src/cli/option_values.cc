#include "cli/option_values.h"

#include <charconv>
#include <cmath>

#include "base/numbers.h"

namespace cli {
namespace {

std::string_view trimmed(std::string_view t) {
  constexpr std::string_view kSpace = " \t\n\r\v\f";
  const size_t begin = t.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return {};
  return t.substr(begin, t.find_last_not_of(kSpace) + 1 - begin);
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

}  // namespace cli
