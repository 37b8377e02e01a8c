// Corpus cleaning: reduces a text to lower-case ASCII words.

#ifndef SRC_PHRASES_CLEAN_H_
#define SRC_PHRASES_CLEAN_H_

#include <cstddef>
#include <string>

namespace phrases {

// Cleans the UTF-8 corpus `*text` in place and lower-cases what is left.
//
// Line ends are read in universal mode first (CR LF and a lone CR count as
// one LF). Then, scanning from the start, each of these stretches is replaced
// by one space, the first that applies at the current position winning:
//   1. a run of ASCII letters (possibly empty), one marked character, and the
//      run of letters after it; a marked character is anything but Unicode
//      whitespace, an ASCII letter and the nine signs . : ! ' ? , ; ) -
//   2. a run of letters, one of . : ! ? , ; ) and every further character up
//      to the next whitespace, when at least one such character follows;
//   3. a character other than an ASCII letter, a hyphen-minus and the run of
//      letters after it;
//   4. a single whitespace character other than U+0020, or one of
//      . : ! ? , ; ) - standing alone.
// Everything else (ASCII letters, apostrophes, U+0020) is copied, except
// that an apostrophe used as a quotation mark becomes one space too. In the
// text so cleaned, where a word is a run of letters and apostrophes, an
// apostrophe stays only when its word holds a letter both before and after
// it (don't, o'clock, rock'n'roll), or when no letter comes before it and
// the letters right after it are tis or twas, in any case ('tis, ''twas).
// The result holds only a-z, the apostrophe and the space, and is never
// longer than the input. A byte-order mark is an ordinary (marked) character.
//
// Returns false, and stores in `*bad_offset` the offset of the first byte
// that is not UTF-8, when the corpus cannot be decoded; `*text` is then left
// in an unspecified state.
bool clean_corpus(std::string* text, size_t* bad_offset);

// As `clean_corpus`, for the `*size` bytes at `text`; `*size` becomes the
// length of the cleaned text.
bool clean_corpus(char* text, size_t* size, size_t* bad_offset);

// Whether the text at `text` may be cut before its byte `p` (neither its
// first nor past its last) so that the two pieces, each cleaned on its own,
// give the cleaning of the whole, one after the other: `p` follows a U+0020
// or line feed and does not start a hyphen-minus, as no rule reaches across
// such a place. The cleaned first piece then ends in a space.
inline bool is_clean_cut(const char* text, size_t p) {
  return (text[p - 1] == ' ' || text[p - 1] == '\n') && text[p] != '-';
}

// The last offset from 1 to `size - 1` where the `size` bytes at `text` may
// be cut (see `is_clean_cut`), or 0 when there is none.
size_t clean_cut(const char* text, size_t size);

}  // namespace phrases

#endif  // SRC_PHRASES_CLEAN_H_
