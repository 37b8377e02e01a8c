#include "phrases/existing_lines.h"

#include <sys/stat.h>

#include <optional>
#include <utility>

#include "base/read_file.h"

namespace phrases {

ExistingLines::ExistingLines(std::string text) : text_(std::move(text)) {
  const std::string_view all = text_;
  for (size_t pos = 0; pos < all.size();) {
    size_t end = all.find('\n', pos);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.insert(line);
    pos = end + 1;
  }
}

std::string read_list_text(const std::string& path, const char* what) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
      !S_ISDIR(st.st_mode)) {
    return {};
  }
  return base::read_file_if_exists(path, what).value_or(std::string());
}

}  // namespace phrases
