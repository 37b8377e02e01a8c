// Counting the tokens of a text and its pairs of adjacent tokens, the bulk
// of a collocation search.

#ifndef SRC_PHRASES_PAIR_COUNTS_H_
#define SRC_PHRASES_PAIR_COUNTS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/huge_pages.h"
#include "phrases/sentence_splitter.h"

namespace phrases {

// A pair of adjacent tokens, by word id, and the number of places where it
// stands.
struct PairCount {
  uint32_t first;
  uint32_t second;
  uint32_t count;
};

// The pairs of a text; a table of tens of megabytes, hence on huge pages.
using PairCounts = std::vector<PairCount, base::HugePageAllocator<PairCount>>;

// The counts of one token sequence. Words have dense ids in order of first
// appearance.
struct TokenCounts {
  std::vector<char> arena;              // the distinct words, one after another
  std::vector<uint64_t> offsets = {0};  // word i: arena[offsets[i]..[i + 1]]
  std::vector<uint64_t> counts;         // occurrences of word i
  PairCounts pairs;                     // each distinct pair once, in no order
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

// Counts the tokens of cleaned text (see `clean_corpus`) that comes in
// consecutive pieces, as `count_tokens` counts the whole; no sentence model
// is needed, as cleaned text holds no sentence end. Counters of consecutive
// stretches of one text, filled apart (on threads of their own, say), are
// then appended to the first one in order. Move-only.
class CleanedTextCounter {
 public:
  // `expected_size` is a guess at the bytes of text to come, which sizes the
  // tables at first; `adjacent_only` as for `count_tokens`.
  CleanedTextCounter(size_t expected_size, bool adjacent_only);
  CleanedTextCounter(CleanedTextCounter&&) noexcept;
  CleanedTextCounter& operator=(CleanedTextCounter&&) noexcept;
  ~CleanedTextCounter();

  // Counts the tokens of `text`, the next piece, which ends in a space
  // unless it is the last one (see `clean_cut`). Keeps no view into `text`.
  void add(std::string_view text);

  // Counts the text of `next`, which comes right after the text given so far,
  // as if it had been given here; word ids stay in order of first
  // appearance. `next` is spent.
  void append(CleanedTextCounter&& next);

  // The counts of all the text given; the counter is spent.
  TokenCounts take();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace phrases

#endif  // SRC_PHRASES_PAIR_COUNTS_H_
