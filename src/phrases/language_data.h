// The language data directory: the one place where the stop-word list and the
// sentence model are read from.

#ifndef SRC_PHRASES_LANGUAGE_DATA_H_
#define SRC_PHRASES_LANGUAGE_DATA_H_

#include <string>

namespace phrases {

// Name of the language data directory beneath the base directory.
inline constexpr char kLanguageDataDirName[] = "langdata";
// The English stop-word list and sentence model inside that directory.
inline constexpr char kStopWordsFileName[] = "stopwords-en.txt";
inline constexpr char kSentenceModelFileName[] = "punkt-en.txt";

// Sets the language data directory. Start-up calls it once, before anything
// reads language data.
void set_language_data_dir(std::string dir);

// The directory set by `set_language_data_dir`; empty before that.
const std::string& language_data_dir();

}  // namespace phrases

#endif  // SRC_PHRASES_LANGUAGE_DATA_H_
