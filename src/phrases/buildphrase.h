// The buildphrase command: from a corpus to a phrase list and a synonym list.

#ifndef SRC_PHRASES_BUILDPHRASE_H_
#define SRC_PHRASES_BUILDPHRASE_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "phrases/colloc.h"

namespace phrases {

// Renders the collocations: the phrase text ("first second\n" per pair) and
// the synonym text ("first second,firstsecond\n" per pair), in rank order,
// phrase text first.
std::pair<std::string, std::string> coll_format(const Collocations& coll);

// Opens `fsyn`, then `fphrase`, for appending (creating them when missing),
// finds the collocations of the cleaned text `string`, and appends the
// synonym text to `fsyn` and then the phrase text to `fphrase`. Throws
// `std::runtime_error` naming the file on any failure; a file opened before
// the failure stays as it was. `stop` is the stop-word list; the sentence
// model is read from the language data directory `language_dir` once both
// lists are open. `stage`, if given, hears of each stage of the run.
void findandfile(std::string_view string, const std::string& fsyn,
                 const std::string& fphrase,
                 const std::vector<std::string>& stop,
                 const std::string& language_dir,
                 const StageFn& stage = nullptr);

// Reads the UTF-8 corpus `filename`, cleans it (see `clean_corpus`) and hands
// it to `findandfile`. The corpus stays open until both lists are written.
// Throws `std::runtime_error` naming the corpus when it cannot be read or is
// not UTF-8; no list file is opened then.
void parsefileandcolloc(const std::string& filename, const std::string& fsyn,
                        const std::string& fphrase,
                        const std::vector<std::string>& stop,
                        const std::string& language_dir,
                        const StageFn& stage = nullptr);

}  // namespace phrases

#endif  // SRC_PHRASES_BUILDPHRASE_H_
