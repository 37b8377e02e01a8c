// Percent-encoding ("%2F"), the one way a byte is escaped in a URL, and
// the escapes read back.

#ifndef SRC_BASE_PERCENT_ENCODE_H_
#define SRC_BASE_PERCENT_ENCODE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "base/ascii.h"

namespace base {

// Whether `c` is one of the characters a URL never needs to escape: ASCII
// letters and digits, "-", ".", "_" and "~".
constexpr bool is_unreserved(char c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Whether a valid escape starts at `text[i]`: '%' and two hexadecimal
// digits of either case ("%2f", "%2F").
constexpr bool escape_at(std::string_view text, size_t i) {
  return i + 2 < text.size() && text[i] == '%' && hex_value(text[i + 1]) >= 0 &&
         hex_value(text[i + 2]) >= 0;
}

// The byte the escape at `text[i]` stands for; `escape_at(text, i)` must
// hold.
constexpr char escaped_byte(std::string_view text, size_t i) {
  return static_cast<char>(hex_value(text[i + 1]) * 16 +
                           hex_value(text[i + 2]));
}

// Whether the byte of `text` at `i` may stand as it is. It sees the whole
// text, since a byte may be judged by its neighbours (a '%' that starts an
// escape).
using KeepByte = bool (*)(std::string_view text, size_t i);

// Appends `text` to `out`, every byte that `keep` refuses written as '%'
// and two upper-case hexadecimal digits.
void append_percent_encoded(std::string_view text, KeepByte keep,
                            std::string* out);

}  // namespace base

#endif  // SRC_BASE_PERCENT_ENCODE_H_
