// The entries of a line-based text file: its lines without comments and
// blank lines.

#ifndef SRC_BASE_TEXT_LINES_H_
#define SRC_BASE_TEXT_LINES_H_

#include <cstddef>
#include <string_view>
#include <vector>

namespace base {

// One line that holds an entry, as a view into the text, and its number
// (the first line is 1), for diagnostics.
struct TextLine {
  std::string_view text;
  size_t number;
};

// The lines of `text`, which are separated by LF, trimmed of spaces, tabs,
// carriage returns, vertical tabs and form feeds at both ends; lines left
// empty and lines that then start with '#' are skipped.
std::vector<TextLine> text_lines(std::string_view text);

}  // namespace base

#endif  // SRC_BASE_TEXT_LINES_H_
