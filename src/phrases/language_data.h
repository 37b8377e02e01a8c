// The language data of the phrase builder: the English stop-word list and
// sentence model, read from the language data directory.

#ifndef SRC_PHRASES_LANGUAGE_DATA_H_
#define SRC_PHRASES_LANGUAGE_DATA_H_

#include <string>
#include <vector>

#include "phrases/sentence_splitter.h"

namespace phrases {

// Name of the language data directory beneath the base directory.
inline constexpr char kLanguageDataDirName[] = "langdata";
// The English stop-word list and sentence model inside that directory.
inline constexpr char kStopWordsFileName[] = "stopwords-en.txt";
inline constexpr char kSentenceModelFileName[] = "punkt-en.txt";

// What the collocation finder knows of English.
struct LanguageData {
  // Entries of the stop-word list in file order, repeats kept, each in its
  // Unicode lower-case form (see `load_stop`).
  std::vector<std::string> stop;
  SentenceModel model;
};

// Reads the English stop-word list from the language data directory `dir`:
// its entries in file order, repeats kept, each in its Unicode lower-case
// form. The list is UTF-8, one word per line; blank lines and lines
// starting with '#' are skipped and surrounding white space is trimmed.
// Throws `std::runtime_error` naming the file when it is missing, unreadable
// or not UTF-8.
std::vector<std::string> load_stop(const std::string& dir);

// Reads a stop-word list in the format of `load_stop` from the file `path`;
// `what` names it in errors ("stop-word list").
std::vector<std::string> read_stop_words(const std::string& path,
                                         const char* what);

// Reads the English sentence model from the language data directory `dir`
// (see `load_sentence_model`).
SentenceModel load_english_sentence_model(const std::string& dir);

}  // namespace phrases

#endif  // SRC_PHRASES_LANGUAGE_DATA_H_
