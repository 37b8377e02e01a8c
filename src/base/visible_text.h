// Outside text made safe to show on a terminal.

#ifndef SRC_BASE_VISIBLE_TEXT_H_
#define SRC_BASE_VISIBLE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Whether `c` reorders the text around it, so that "gnp.exe" behind U+202E
// shows as "exe.png": the bidirectional marks and controls (U+061C, U+200E,
// U+200F, U+202A..U+202E, U+2066..U+2069), and the line and paragraph
// separators (U+2028, U+2029), which end a paragraph of the bidirectional
// algorithm where no line seems to end.
bool reorders_text(char32_t c);

// Appends `c` written out as "\u{NNNN}" (lower-case hex, at least four
// digits), the way every character `reorders_text` names is shown.
void append_written_out(char32_t c, std::string* out);

// The first `max_chars` characters of `text`, followed by "..." when there
// were more, with nothing left that could move the cursor, change colours or
// reorder the line: ill-formed UTF-8 becomes U+FFFD; line feed, carriage
// return and tab are written "\n", "\r" and "\t"; other control characters
// (U+0000..U+001F, U+007F..U+009F) "\xNN"; the characters of
// `reorders_text` "\u{NNNN}"; a backslash "\\".
std::string visible_text(std::string_view text, size_t max_chars);

}  // namespace base

#endif  // SRC_BASE_VISIBLE_TEXT_H_
