/*
 * Reads the whole stop-word file into one string and walks it line by line through views, copying
 * out only the lower-cased entries.
 */
#include "phrases/stop_words.h"

#include <filesystem>
#include <string_view>

#include "base/lower_case.h"
#include "base/read_file.h"
#include "phrases/language_data.h"

namespace phrases {

namespace {

std::string_view trim(std::string_view s) {
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::string> load_stop(const std::string& dir) {
  const std::string path =
      (std::filesystem::path(dir) / kStopWordsFileName).string();
  const std::string text = base::read_utf8_file(path, "stop-word list");
  std::vector<std::string> words;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    // Trimming before the '#' test also skips indented comments and drops the '\r' of a "\r\n"
    // ending.
    const std::string_view line = trim(rest.substr(0, end));
    // A last line without a newline gives npos; dropping all that remains ends the loop.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    words.push_back(base::to_lower(line));
  }
  return words;
}

}  // namespace phrases
