// Penn Treebank word tokenization of one sentence.

#ifndef SRC_PHRASES_WORD_TOKENIZER_H_
#define SRC_PHRASES_WORD_TOKENIZER_H_

#include <cstddef>
#include <string_view>
#include <vector>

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
  void split_apostrophes(std::string_view piece);
  void split_enclitics(std::string_view piece);
  void split_fused(std::string_view word);

  std::string_view text_;
  size_t pos_ = 0;
  std::string_view word_;
  std::vector<std::string_view> pending_;
  size_t pending_pos_ = 0;
};

}  // namespace phrases

#endif  // SRC_PHRASES_WORD_TOKENIZER_H_
