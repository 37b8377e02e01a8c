#include "phrases/clean.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/ascii.h"
#include "base/utf8.h"

namespace phrases {
namespace {

// The cleaning pattern is equivalent to a left-to-right scan that looks at
// most one letter run ahead, so it is done by hand in one linear pass instead
// of through a backtracking regular-expression engine.
enum Class : uint8_t {
  kLetter,
  kSpace,       // U+0020
  kOtherSpace,  // every other whitespace character
  kCloser,      // . : ! ? , ; )
  kApostrophe,
  kHyphen,
  kMarked,
};

constexpr std::array<uint8_t, 128> make_ascii_classes() {
  std::array<uint8_t, 128> t{};
  for (int c = 0; c < 128; ++c) {
    uint8_t k = kMarked;
    if (base::is_ascii_letter(static_cast<char>(c))) {
      k = kLetter;
    } else if (c == ' ') {
      k = kSpace;
    } else if ((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F)) {
      k = kOtherSpace;
    } else if (c == '.' || c == ':' || c == '!' || c == '?' || c == ',' ||
               c == ';' || c == ')') {
      k = kCloser;
    } else if (c == '\'') {
      k = kApostrophe;
    } else if (c == '-') {
      k = kHyphen;
    }
    t[c] = k;
  }
  return t;
}

constexpr std::array<uint8_t, 128> kAsciiClass = make_ascii_classes();

// A character of the text after universal-newline translation.
struct Char {
  Class cls;
  int len;  // bytes it takes in the raw text; 0 for undecodable bytes
};

inline Char char_at(const char* s, size_t n, size_t p) {
  const auto b = static_cast<unsigned char>(s[p]);
  if (b < 0x80) {
    if (b == '\r' && p + 1 < n && s[p + 1] == '\n') return {kOtherSpace, 2};
    return {static_cast<Class>(kAsciiClass[b]), 1};
  }
  const base::Utf8Char u = base::decode_utf8(std::string_view(s, n), p);
  return {base::is_unicode_space(u.cp) ? kOtherSpace : kMarked, u.len};
}

inline bool is_space(Class c) { return c == kSpace || c == kOtherSpace; }

inline size_t letters_end(const char* s, size_t n, size_t p) {
  return base::letter_run_end(s + p, s + n) - s;
}

// The first whitespace at or after `p`, or `n`; `*bad` is set to the offset
// of an undecodable byte met on the way (and left alone otherwise).
inline size_t space_at_or_after(const char* s, size_t n, size_t p,
                                size_t* bad) {
  while (p < n) {
    const Char c = char_at(s, n, p);
    if (c.len == 0) {
      *bad = p;
      return n;
    }
    if (is_space(c.cls)) break;
    p += c.len;
  }
  return p;
}

constexpr size_t kNone = static_cast<size_t>(-1);

// How far a rule reaches from the character it starts at: `end` is where the
// scan goes on (kNone when the rule does not apply) and `bad` the offset of
// an undecodable byte met on the way (kNone when there is none).
struct Reach {
  size_t end;
  size_t bad;
};

// Copies the run of letters at `p` to `*w` in lower case, eight at a time
// where it can, and returns the end of the run. Since `*w` never passes `p`,
// only bytes that have already been read are overwritten.
inline size_t copy_letters(char* s, size_t n, size_t p, size_t* w) {
  const size_t q = letters_end(s, n, p);
  for (; q - p >= 8; p += 8, *w += 8) {
    uint64_t v;
    std::memcpy(&v, s + p, 8);
    v |= 0x2020202020202020ull;  // lower case, letters only
    std::memcpy(s + *w, &v, 8);
  }
  if (p < q && p + 8 <= n) {
    // Fewer than eight letters left: blend them into the eight bytes at `*w`,
    // writing back unchanged whatever else lies there.
    const size_t k = q - p;
    uint64_t v;
    uint64_t old;
    std::memcpy(&v, s + p, 8);
    std::memcpy(&old, s + *w, 8);
    const uint64_t mask = (uint64_t{1} << (8 * k)) - 1;
    v = ((v | 0x2020202020202020ull) & mask) | (old & ~mask);
    std::memcpy(s + *w, &v, 8);
    *w += k;
    p = q;
  }
  for (; p < q; ++p) s[(*w)++] = static_cast<char>(s[p] | 0x20);
  return q;
}

// A U+0020 that no rule touches: no hyphen follows it (rule 3).
inline bool is_plain_space(const char* s, size_t n, size_t p) {
  return s[p] == ' ' && (p + 1 == n || s[p + 1] != '-');
}

// Rule 2: the stretch from a closer whose next character, at `next`, is not
// whitespace, up to the next whitespace.
inline Reach closer_reach(const char* s, size_t n, size_t next) {
  if (next == n) return {kNone, kNone};
  const Char e = char_at(s, n, next);
  if (e.len == 0) return {kNone, next};
  if (is_space(e.cls)) return {kNone, kNone};
  size_t bad = kNone;
  const size_t end = space_at_or_after(s, n, next, &bad);
  return {end, bad};
}

// Rules 1 and 2 for the character `c` at `p`, the first after a letter run:
// a marked character takes the letters after it along; a closer, everything
// up to the next whitespace.
inline Reach stretch_reach(const char* s, size_t n, size_t p, Char c) {
  if (c.len == 0) return {kNone, p};
  if (c.cls == kMarked) return {letters_end(s, n, p + c.len), kNone};
  if (c.cls == kCloser) return closer_reach(s, n, p + c.len);
  return {kNone, kNone};
}

// Whether the letter run at `p` is copied: what follows it takes it along
// by neither rule 1 nor rule 2.
inline bool letters_copied(const char* s, size_t n, size_t p) {
  const size_t q = letters_end(s, n, p);
  return q == n || stretch_reach(s, n, q, char_at(s, n, q)).end == kNone;
}

// Whether the letters at `p` are "tis" or "twas", which the tokenizer cuts
// as contractions when an apostrophe opens them.
inline bool is_tis_or_twas(const char* s, size_t n, size_t p) {
  const std::string_view run(s + p, letters_end(s, n, p) - p);
  return base::iequals(run, "tis") || base::iequals(run, "twas");
}

// The run of apostrophes at `p`, none of which is followed by a hyphen
// (rule 3). An apostrophe is a quotation mark unless letters that stay
// stand on both sides of it: one that opens or closes a word is blanked
// like other punctuation, as Solr's tokenizers drop it and a phrase that
// holds it never matches. Only the one opening 'tis or 'twas stays, as
// the tokenizer reads it as a contraction. Returns where the scan goes on:
// the end of the run, or its last apostrophe when a hyphen follows.
inline size_t apostrophes(char* s, size_t n, size_t p, size_t* w) {
  size_t a = p + 1;
  while (a < n && s[a] == '\'') ++a;
  if (a < n && s[a] == '-') --a;  // that one goes with the hyphen
  const bool after =
      a < n && base::is_ascii_letter(s[a]) && letters_copied(s, n, a);
  const bool before = *w > 0 && s[*w - 1] != ' ';
  size_t kept = 0;  // how many at the end of the run stay
  if (after) kept = before ? a - p : is_tis_or_twas(s, n, a) ? 1 : 0;
  for (size_t i = p; i < a; ++i) s[(*w)++] = i + kept < a ? ' ' : '\'';
  return a;
}

// Rules 3 and 4 and the copy, for the single character `c` at `p`, which is
// not a letter and starts neither rule 1 nor rule 2; returns where the scan
// goes on.
inline size_t single_char(char* s, size_t n, size_t p, Char c, size_t* w) {
  const size_t next = p + c.len;
  if (next < n && s[next] == '-') {
    s[(*w)++] = ' ';
    return letters_end(s, n, next + 1);
  }
  if (c.cls == kApostrophe) return apostrophes(s, n, p, w);
  s[(*w)++] = c.cls == kSpace ? s[p] : ' ';
  return next;
}

#ifdef __SSE2__
// Copies, in lower case, the longest stretch of whole rounds that start at
// `p` within its next 16 bytes and only copy: letter runs and spaces that
// no hyphen follows, up to and with the last such space. Returns its length,
// 0 when there is none. Most prose is such stretches, so this settles most
// of a text sixteen bytes at a time. The bytes after the stretch stay as
// they are, even where they lie in what is still to be read.
inline size_t copy_plain_words(char* s, size_t n, size_t p, size_t w) {
  if (n - p < 17) return 0;
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
  const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
  const __m128i letter =
      _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                    _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
  const __m128i space = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
  const unsigned others =
      ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(letter, space))) &
      0xFFFF;
  const unsigned before_others = others ? (others & -others) - 1 : 0xFFFF;
  unsigned spaces =
      static_cast<unsigned>(_mm_movemask_epi8(space)) & before_others;
  if (spaces == 0) return 0;
  size_t len = 32 - static_cast<size_t>(__builtin_clz(spaces));
  if (s[p + len] == '-') {  // rule 3 takes that space: stop before it
    spaces &= ~(1u << (len - 1));
    if (spaces == 0) return 0;
    len = 32 - static_cast<size_t>(__builtin_clz(spaces));
  }
  if (p - w >= 16) {  // only bytes already read are overwritten
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s + w), lower);
    return len;
  }
  const __m128i keep = _mm_cmplt_epi8(
      _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
      _mm_set1_epi8(static_cast<char>(len)));
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + w));
  _mm_storeu_si128(
      reinterpret_cast<__m128i*>(s + w),
      _mm_or_si128(_mm_and_si128(keep, lower), _mm_andnot_si128(keep, old)));
  return len;
}
#endif

}  // namespace

bool clean_corpus(std::string* text, size_t* bad_offset) {
  size_t size = text->size();
  const bool ok = clean_corpus(text->data(), &size, bad_offset);
  if (ok) text->resize(size);
  return ok;
}

// Each round copies a letter run, if one starts there, and then settles the
// character after it. Works on raw pointers held in locals: stores through a
// char pointer could alias the string's own fields, which would force a
// reload per character.
bool clean_corpus(char* const s, size_t* size, size_t* bad_offset) {
  const size_t n = *size;
  size_t w = 0;  // never passes p, so the text is cleaned in place
  size_t p = 0;
  while (p < n) {
#ifdef __SSE2__
    if (const size_t len = copy_plain_words(s, n, p, w); len != 0) {
      p += len;
      w += len;
      continue;
    }
#endif
    const size_t run_w = w;
    if (base::is_ascii_letter(s[p])) {  // cheaper than scanning an empty run
      p = copy_letters(s, n, p, &w);
      if (p == n) break;
    }
    if (is_plain_space(s, n, p)) {  // the common case: a word ends
      s[w++] = ' ';
      ++p;
      continue;
    }
    const Char c = char_at(s, n, p);
    const Reach r = stretch_reach(s, n, p, c);
    if (r.bad != kNone) {
      *bad_offset = r.bad;
      return false;
    }
    if (r.end != kNone) {  // the letter run goes too: drop its copy
      w = run_w;
      s[w++] = ' ';
      p = r.end;
      continue;
    }
    p = single_char(s, n, p, c, &w);
  }
  *size = w;
  return true;
}

// No stretch of rules 1 to 3 holds a whitespace character but as its first
// character, so a round of the scan ends right after a space or line feed
// (a CR LF included) unless a hyphen follows, which rule 3 would take along.
size_t clean_cut(const char* text, size_t size) {
  for (size_t p = size; p-- > 1;) {
    if (is_clean_cut(text, p)) return p;
  }
  return 0;
}

}  // namespace phrases
