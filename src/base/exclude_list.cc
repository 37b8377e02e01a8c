#include "base/exclude_list.h"

#include <stdexcept>
#include <string_view>

#include "base/read_file.h"
#include "base/text_lines.h"
#include "base/visible_text.h"

namespace base {

namespace {
constexpr char kWhat[] = "exclude list";
constexpr size_t kShownChars = 200;
}  // namespace

void read_exclude_list(
    const std::string& path,
    const std::function<std::string(std::string_view line)>& entry) {
  const std::string text = read_utf8_file(path, kWhat);
  std::string_view entries = text;
  // Editors on some systems begin a UTF-8 file with a byte-order mark, which
  // would otherwise join the first entry and keep it from matching.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (entries.starts_with(kByteOrderMark)) {
    entries.remove_prefix(kByteOrderMark.size());
  }
  for (const TextLine& line : text_lines(entries)) {
    const std::string wrong = entry(line.text);
    if (!wrong.empty()) {
      // The line is outside text: shown so that it cannot move the cursor,
      // and cut short if it is a whole file of the wrong kind.
      throw std::runtime_error(std::string(kWhat) + " '" + path + "' line " +
                               std::to_string(line.number) + ": '" +
                               visible_text(line.text, kShownChars) + "' " +
                               wrong);
    }
  }
}

}  // namespace base
