// Counting the words and pairs of a corpus file in one pass: read a block at
// a time, cleaned and counted at once, on a thread per stretch of the file.

#ifndef SRC_PHRASES_CORPUS_COUNTS_H_
#define SRC_PHRASES_CORPUS_COUNTS_H_

#include <cstddef>

#include "base/read_file.h"
#include "phrases/pair_counts.h"

namespace phrases {

// How a pass over a corpus runs; the results never depend on it.
struct CorpusPass {
  // Count pairs of adjacent words only (see `count_tokens`).
  bool adjacent_only = false;
  // Threads, each counting a stretch of a regular file; 0 for one per core,
  // at most four. A pipe is read by one thread.
  size_t threads = 0;
  // The fewest bytes worth a thread of their own.
  size_t min_part_size = size_t{1} << 20;
  // Bytes read at a time; a block grows when no place to cut it is found.
  size_t block_size = size_t{1} << 20;
};

// Counts the tokens of the UTF-8 corpus `corpus`, freshly opened, cleaned
// (see `clean_corpus`), as `count_tokens` counts the cleaned text, without
// holding the text: only a block of it per thread at a time. A stretch of
// more than 1 MiB with no place to cut it (see `is_clean_cut`) is counted
// as if cleaning had removed it, so that the blocks stay small whatever the
// corpus; its bytes must still be UTF-8.
// Returns false, and stores in `*bad_offset` the offset of the first byte
// that is not UTF-8, when the corpus cannot be decoded. Throws
// `std::runtime_error` when the file cannot be read and `std::length_error`
// as `count_tokens` does.
bool count_corpus(base::InputFile* corpus, const CorpusPass& pass,
                  TokenCounts* counts, size_t* bad_offset);

}  // namespace phrases

#endif  // SRC_PHRASES_CORPUS_COUNTS_H_
