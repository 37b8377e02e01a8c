#include "base/numbers.h"

#include <charconv>

#include "base/ascii.h"

namespace base {
std::optional<int64_t> parse_int64(std::string_view t) {
  while (!t.empty() && is_ascii_space(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_ascii_space(t.back())) t.remove_suffix(1);
  // from_chars takes a minus sign but no plus sign.
  if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace base
