// Counting the tokens of a text and its pairs of adjacent tokens, the bulk
// of a collocation search.

#ifndef SRC_PHRASES_PAIR_COUNTS_H_
#define SRC_PHRASES_PAIR_COUNTS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "phrases/sentence_splitter.h"

namespace phrases {

// A pair of adjacent tokens, by word id, and the number of places where it
// stands.
struct PairCount {
  uint32_t first;
  uint32_t second;
  uint32_t count;
};

// The counts of one token sequence. Words have dense ids in order of first
// appearance.
struct TokenCounts {
  std::vector<char> arena;              // the distinct words, one after another
  std::vector<uint64_t> offsets = {0};  // word i: arena[offsets[i]..[i + 1]]
  std::vector<uint64_t> counts;         // occurrences of word i
  std::vector<PairCount> pairs;         // each distinct pair once, in no order
  uint64_t total = 0;                   // tokens

  size_t distinct_words() const { return counts.size(); }
  std::string_view word(uint32_t id) const {
    return std::string_view(arena.data() + offsets[id],
                            offsets[id + 1] - offsets[id]);
  }
};

// Splits `text` into sentences by `model`, each sentence into Treebank word
// tokens (one sequence in text order), and counts every token and every
// pair of adjacent tokens, across sentence ends too. With `adjacent_only`,
// a pair is counted only where the words it comes from stand at most one
// byte apart in `text` (tokens cut from one word always are): in cleaned
// text, where every removed stretch left a space, two or more spaces mark a
// gap. Token counts and the total are the same either way. Throws
// `std::length_error` when a word's length, a pair's count or the number of
// distinct words outgrows 32 bits.
TokenCounts count_tokens(std::string_view text, const SentenceModel& model,
                         bool adjacent_only = false);

}  // namespace phrases

#endif  // SRC_PHRASES_PAIR_COUNTS_H_
