// Penn Treebank word tokenization of one sentence.

#ifndef SRC_PHRASES_WORD_TOKENIZER_H_
#define SRC_PHRASES_WORD_TOKENIZER_H_

#include <cstddef>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/ascii.h"

namespace phrases {

// Splits a sentence into word tokens by the Penn Treebank conventions.
// Tokens are views into the sentence, except normalised quotation marks
// ("``" and "''"), which are views of static strings; both stay valid as long
// as the sentence does.
//
// A word is a maximal run of non-whitespace characters. On words of ASCII
// letters and apostrophes:
//   - the fused forms cannot, gimme, gonna, gotta, lemme, wanna, 'tis,
//     'twas, d'ye and more'n are cut in two (can|not, ..., 'T|was, d|'ye);
//   - the enclitics 's 'm 'd 'll 're 've n't at the end of a word, and an
//     apostrophe that ends a word, become tokens of their own. As in the
//     Treebank tokenizer they come off in two passes, at most one each:
//     first 's 'm 'd or a final apostrophe, then 'll 're 've or n't from
//     what is left. So isn't's -> is n't 's and don't' -> do n't ', but
//     we'll've -> we'll 've, it's's -> it's 's and it's' -> it's '. An
//     enclitic needs a character other than an apostrophe before it;
//   - a fused form is cut only when it is all that is left of the word
//     after both passes (cannot's -> can not 's, gonna've -> gon na 've,
//     'tis' -> 't is ');
//   - a run of two or more apostrophes is a quotation mark: "``" when it
//     opens the word, "''" elsewhere, and it separates what stands around it;
//   - every other apostrophe stays inside its token (o'clock, 'hello,
//     rock'n'roll).
// Enclitics and fused forms are matched without regard to ASCII case.
// Other characters follow the Treebank treatment of punctuation: ? ! ; @ # $
// % & and brackets are tokens of their own; a straight double quote becomes
// "``" at the start of a word and "''" elsewhere; typographic double quotes
// and guillemets stand alone; runs of backquotes, of two or more hyphens and
// of three or more full stops are single tokens; a comma splits except
// between digits, a colon except before a digit; the full stop that ends the
// last word of the sentence (before any closing brackets or quotes) is a
// token of its own, while other full stops stay inside their words.
class WordTokenizer {
 public:
  explicit WordTokenizer(std::string_view sentence) : text_(sentence) {}

  // Stores the next token in `*token` and returns true; returns false once
  // the sentence is exhausted.
  bool next(std::string_view* token);

  // The word of the sentence (a maximal run of non-whitespace characters)
  // that the last token came from; several tokens share a word when it is
  // split. Empty before the first token.
  std::string_view word() const { return word_; }

 private:
  void split_word(std::string_view word, bool last_in_sentence);

  std::string_view text_;
  size_t pos_ = 0;
  std::string_view word_;
  std::vector<std::string_view> pending_;
  size_t pending_pos_ = 0;
};

// Appends the tokens of `piece` to `*tokens` by the apostrophe rules above:
// quotation marks of apostrophes, enclitics, fused forms. `piece` is a word,
// or a stretch of one between punctuation tokens.
void split_apostrophes(std::string_view piece,
                       std::vector<std::string_view>* tokens);

// Where the fused form `word` (not empty) is cut in two, or 0 when it is
// none. Inline, as it is asked of nearly every word: one test, almost always
// false, rules out most words before the list is searched.
size_t fused_form_cut_slow(std::string_view word);
inline size_t fused_form_cut(std::string_view word) {
  const bool sized = word.size() - 4 <= 2;  // "gimme" ... "more'n"
  const unsigned char first = static_cast<unsigned char>(word[0]) | 0x20;
  const bool starts = first == 'c' || first == 'g' || first == 'l' ||
                      first == 'w' || first == '\'' || first == 'd' ||
                      first == 'm';
  return (sized & starts) ? fused_form_cut_slow(word) : 0;
}

// The tokens `WordTokenizer` finds in cleaned text (see `clean_corpus`),
// which holds only a-z, the apostrophe and the space and so has no sentence
// end: a word is a run of letters and apostrophes, and only the apostrophe
// rules and the fused forms apply. A text may come in consecutive pieces,
// each cut after a space.
class CleanedTokenizer {
 public:
  // Calls `on_token(token, joined)` for each token of the next piece `text`,
  // in order. `joined` is false when the token starts a word that stands
  // two or more spaces after the word before it, across pieces too.
  template <typename OnToken>
  void tokenize(std::string_view text, OnToken&& on_token);

  // The spaces before the first word, or all of them while no word came.
  uint64_t leading_spaces() const { return seen_word_ ? leading_ : spaces_; }
  // The spaces after the last word.
  uint64_t trailing_spaces() const { return spaces_; }

  // Goes on as if it had been given the text of `next` too, which comes
  // right after, instead of `next`.
  void follow_with(const CleanedTokenizer& next);

 private:
  // The end of the word at `p`: the next space, or `end`.
  static const char* word_end(const char* p, const char* end,
                              bool* apostrophes);

  std::vector<std::string_view> pieces_;
  uint64_t spaces_ = 0;  // since the end of the last word
  uint64_t leading_ = 0;
  bool seen_word_ = false;
};

inline void CleanedTokenizer::follow_with(const CleanedTokenizer& next) {
  if (!next.seen_word_) {
    spaces_ += next.spaces_;
    return;
  }
  if (!seen_word_) leading_ = spaces_ + next.leading_;
  seen_word_ = true;
  spaces_ = next.spaces_;
}

// Most words are shorter than sixteen letters: one look at sixteen bytes
// finds the end and any apostrophe.
inline const char* CleanedTokenizer::word_end(const char* p, const char* end,
                                              bool* apostrophes) {
#ifdef __SSE2__
  if (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto spaces = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
    if (spaces != 0) {
      const int len = __builtin_ctz(spaces);
      const auto marks = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\''))));
      *apostrophes = (marks & ((1u << len) - 1)) != 0;
      return p + len;
    }
  }
#endif
  const char* q = base::letter_run_end(p, end);
  while (q < end && *q != ' ') {
    *apostrophes = true;
    q = base::letter_run_end(q + 1, end);
  }
  return q;
}

template <typename OnToken>
void CleanedTokenizer::tokenize(std::string_view text, OnToken&& on_token) {
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    const char* const start = p;
    while (p < end && *p == ' ') ++p;
    spaces_ += static_cast<uint64_t>(p - start);
    if (p == end) return;
    bool apostrophes = false;
    const char* const q = word_end(p, end, &apostrophes);
    const std::string_view word(p, static_cast<size_t>(q - p));
    const bool joined = spaces_ <= 1;
    if (!seen_word_) leading_ = spaces_;
    seen_word_ = true;
    spaces_ = 0;
    p = q;
    if (!apostrophes) {  // the common case: letters only
      const size_t cut = fused_form_cut(word);
      if (cut == 0) {
        on_token(word, joined);
        continue;
      }
      on_token(word.substr(0, cut), joined);
      on_token(word.substr(cut), true);
      continue;
    }
    pieces_.clear();
    split_apostrophes(word, &pieces_);
    for (size_t i = 0; i < pieces_.size(); ++i) {
      on_token(pieces_[i], i == 0 ? joined : true);
    }
  }
}

}  // namespace phrases

#endif  // SRC_PHRASES_WORD_TOKENIZER_H_
