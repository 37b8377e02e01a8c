// Percent-encoding ("%2F"), the one way a byte is escaped in a URL.

#ifndef SRC_BASE_PERCENT_ENCODE_H_
#define SRC_BASE_PERCENT_ENCODE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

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
