// A list of word pairs that a run never writes.

#ifndef SRC_PHRASES_EXCLUDED_PAIRS_H_
#define SRC_PHRASES_EXCLUDED_PAIRS_H_

#include <string>
#include <utility>
#include <vector>

namespace phrases {

// A pair as the lists spell it: first word, second word.
using WordPair = std::pair<std::string, std::string>;

// Reads the exclude list `path` (see base::read_exclude_list): one pair a
// line, "first second", its two words separated by spaces or tabs and
// lower-cased as `load_stop` does. Throws `std::runtime_error` naming the file
// when it is missing, unreadable or not UTF-8, and the file and line when a
// line does not hold exactly two words.
std::vector<WordPair> read_excluded_pairs(const std::string& path);

}  // namespace phrases

#endif  // SRC_PHRASES_EXCLUDED_PAIRS_H_
