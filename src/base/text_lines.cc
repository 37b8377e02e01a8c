#include "base/text_lines.h"

#include "base/ascii.h"

namespace base {

std::vector<TextLine> text_lines(std::string_view text) {
  std::vector<TextLine> lines;
  size_t number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    const std::string_view line = trim_ascii_space(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.front() != '#') lines.push_back({line, number});
  }
  return lines;
}

}  // namespace base
