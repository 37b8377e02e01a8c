#include "base/numbers.h"

#include <charconv>
#include <cmath>

#include "base/ascii.h"

namespace base {
namespace {

// `text` without surrounding white space and without a leading '+', which
// from_chars does not take (it takes a minus sign); "+-1" keeps its '+' and
// so stays refused.
std::string_view number_text(std::string_view text) {
  std::string_view t = trim_ascii_space(text);
  if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
  return t;
}

// The whole of `t` read as a T by from_chars; nothing when any of it is
// left over or it does not fit.
template <typename T>
std::optional<T> read_whole(std::string_view t) {
  T value{};
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<int64_t> parse_int64(std::string_view text) {
  return read_whole<int64_t>(number_text(text));
}

std::optional<uint64_t> parse_count(std::string_view text) {
  const std::optional<int64_t> n = parse_int64(text);
  if (!n || *n < 0) return std::nullopt;
  return static_cast<uint64_t>(*n);
}

std::optional<double> parse_finite(std::string_view text) {
  const std::optional<double> value = read_whole<double>(number_text(text));
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return *value == 0 ? 0.0 : *value;  // no -0 to print back
}

std::optional<double> parse_non_negative(std::string_view text) {
  const std::optional<double> value = parse_finite(text);
  if (!value || *value < 0) return std::nullopt;
  return value;
}

}  // namespace base
