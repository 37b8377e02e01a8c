#include "phrases/excluded_pairs.h"

#include <stdexcept>
#include <string_view>

#include "base/ascii.h"
#include "base/lower_case.h"
#include "base/read_file.h"
#include "base/text_lines.h"

namespace phrases {
namespace {

constexpr char kWhat[] = "exclude list";

// The words of `line`, split at runs of white space.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && base::is_ascii_space(line[p])) ++p;
    const size_t start = p;
    while (p < line.size() && !base::is_ascii_space(line[p])) ++p;
    if (p > start) words.push_back(line.substr(start, p - start));
  }
  return words;
}

}  // namespace

std::vector<WordPair> read_excluded_pairs(const std::string& path) {
  const std::string text = base::read_utf8_file(path, kWhat);
  std::vector<WordPair> pairs;
  for (const base::TextLine& line : base::text_lines(text)) {
    const std::vector<std::string_view> words = words_of(line.text);
    if (words.size() != 2) {
      throw std::runtime_error(
          std::string(kWhat) + " '" + path + "' line " +
          std::to_string(line.number) + ": '" + std::string(line.text) +
          "' is not two words; write one pair a line, as \"make sure\"");
    }
    pairs.emplace_back(base::to_lower(words[0]), base::to_lower(words[1]));
  }
  return pairs;
}

}  // namespace phrases
