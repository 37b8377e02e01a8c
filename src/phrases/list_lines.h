// The lines of the phrase list ("first second") and of the synonym list
// ("first second,firstsecond"), written from ranked pairs.

#ifndef SRC_PHRASES_LIST_LINES_H_
#define SRC_PHRASES_LIST_LINES_H_

#include <atomic>
#include <cstddef>

#include "base/append_file.h"
#include "phrases/colloc.h"

namespace phrases {

enum class ListKind { kPhrases, kSynonyms };

// The bytes of the lines of `kind` of the pairs [`begin`, `end`) of `coll`,
// line ends included.
size_t lines_size(const Collocations& coll, ListKind kind, size_t begin,
                  size_t end);

// Writes those lines at `out`, which has room for `lines_size` bytes.
void put_lines(const Collocations& coll, ListKind kind, size_t begin,
               size_t end, char* out);

// Appends the lines of `kind` of every pair of `coll` to `file`, a stretch
// of about a megabyte at a time, so that a list of tens of megabytes is
// never held whole. Stops, returning false, before a stretch when `stop`
// has been set (by a thread writing another list that failed); returns
// true once every line is written.
bool append_lines(const Collocations& coll, ListKind kind,
                  base::AppendFile* file, const std::atomic<bool>& stop);

}  // namespace phrases

#endif  // SRC_PHRASES_LIST_LINES_H_
