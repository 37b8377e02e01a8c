// The English stop-word list.

#ifndef SRC_PHRASES_STOP_WORDS_H_
#define SRC_PHRASES_STOP_WORDS_H_

#include <string>
#include <vector>

namespace phrases {

// Reads the English stop-word list from the language data directory `dir`:
// its entries in file order, repeats kept, each in its Unicode lower-case
// form. The list is UTF-8, one word per line; blank lines and lines
// starting with '#' are skipped and surrounding white space is trimmed.
// Throws `std::runtime_error` naming the file when it is missing, unreadable
// or not UTF-8.
std::vector<std::string> load_stop(const std::string& dir);

}  // namespace phrases

#endif  // SRC_PHRASES_STOP_WORDS_H_
