// Outside text made safe to show on a terminal.

#ifndef SRC_BASE_VISIBLE_TEXT_H_
#define SRC_BASE_VISIBLE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// The first `max_chars` characters of `text`, followed by "..." when there
// were more, with nothing left that could move the cursor, change colours or
// reorder the line: ill-formed UTF-8 becomes U+FFFD; line feed, carriage
// return and tab are written "\n", "\r" and "\t"; other control characters
// (U+0000..U+001F, U+007F..U+009F) "\xNN"; the line and paragraph separators
// and the bidirectional controls (U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069) "\u{NNNN}"; a backslash "\\".
std::string visible_text(std::string_view text, size_t max_chars);

}  // namespace base

#endif  // SRC_BASE_VISIBLE_TEXT_H_
