// Punkt sentence splitting with a fixed English model.

#ifndef SRC_PHRASES_SENTENCE_SPLITTER_H_
#define SRC_PHRASES_SENTENCE_SPLITTER_H_

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace phrases {

// What the splitter knows of a language: word types (lower case, without
// their final full stop) that end in a full stop without ending a sentence,
// and words that begin a sentence even after such an abbreviation.
struct SentenceModel {
  std::unordered_set<std::string> abbreviations;
  std::unordered_set<std::string> sentence_starters;
};

// Reads a sentence model file: UTF-8 lines, '#' comments and blank lines
// skipped, a "[abbreviations]" and a "[sentence-starters]" section each
// followed by one entry per line. Throws `std::runtime_error` naming the
// file when it is missing, unreadable, not UTF-8 or malformed.
SentenceModel load_sentence_model(const std::string& path);

// Splits `text` into sentences, in order, as views into `text` without their
// surrounding white space. Only a full stop, question mark or exclamation
// mark that ends a word (optionally followed by closing quotes or brackets)
// can end a sentence:
//   - a question or exclamation mark always does;
//   - an ellipsis does when the next word starts with a capital letter;
//   - a single full stop does unless the word before it is an abbreviation
//     (a listed one, a single letter, or a word with an inner full stop),
//     in which case it does only when a capitalised sentence starter follows.
// A text without sentence-ending characters is one sentence, a text of white
// space only none.
std::vector<std::string_view> split_sentences(std::string_view text,
                                              const SentenceModel& model);

}  // namespace phrases

#endif  // SRC_PHRASES_SENTENCE_SPLITTER_H_
