#include "phrases/clean.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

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
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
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

}  // namespace

// Works on raw pointers held in locals: stores through a char pointer could
// alias the string's own fields, which would force a reload per character.
bool clean_corpus(std::string* text, size_t* bad_offset) {
  char* const s = text->data();
  const size_t n = text->size();
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t bad = kNone;
  size_t w = 0;  // never passes p, so the text is cleaned in place
  size_t p = 0;
  while (p < n) {
    const Char c = char_at(s, n, p);
    if (c.len == 0) {
      bad = p;
      break;
    }
    if (c.cls == kLetter) {
      // Copy the letter run while scanning it; should an alternative match
      // after all, the copy is dropped by moving `w` back. The copy only
      // overwrites bytes that have already been read.
      const size_t run_w = w;
      const size_t q = base::letter_run_end(s + p, s + n) - s;
      for (; q - p >= 8; p += 8, w += 8) {
        uint64_t v;
        std::memcpy(&v, s + p, 8);
        v |= 0x2020202020202020ull;  // lower case, letters only
        std::memcpy(s + w, &v, 8);
      }
      if (p < q && p + 8 <= n) {
        // Fewer than eight letters left: blend them into the eight bytes at
        // `w`, writing back unchanged whatever else lies there.
        const size_t k = q - p;
        uint64_t v;
        uint64_t old;
        std::memcpy(&v, s + p, 8);
        std::memcpy(&old, s + w, 8);
        const uint64_t mask = (uint64_t{1} << (8 * k)) - 1;
        v = ((v | 0x2020202020202020ull) & mask) | (old & ~mask);
        std::memcpy(s + w, &v, 8);
        w += k;
        p = q;
      }
      for (; p < q; ++p) s[w++] = static_cast<char>(s[p] | 0x20);
      if (q < n) {
        if (s[q] == ' ' && (q + 1 == n || s[q + 1] != '-')) {
          // The common case: a plain word ends at a space, and both stay
          // (unless a hyphen follows: " -x" is blanked out as one).
          s[w++] = ' ';
          p = q + 1;
          continue;
        }
        const Char d = char_at(s, n, q);
        if (d.len == 0) {
          bad = q;
          break;
        }
        if (d.cls == kMarked) {
          w = run_w;
          s[w++] = ' ';
          p = letters_end(s, n, q + d.len);
          continue;
        }
        if (d.cls == kCloser && q + d.len < n) {
          const Char e = char_at(s, n, q + d.len);
          if (e.len == 0) {
            bad = q + d.len;
            break;
          }
          if (!is_space(e.cls)) {
            w = run_w;
            s[w++] = ' ';
            p = space_at_or_after(s, n, q + d.len, &bad);
            if (bad != kNone) break;
            continue;
          }
        }
      }
      continue;
    }
    if (c.cls == kMarked) {
      s[w++] = ' ';
      p = letters_end(s, n, p + c.len);
      continue;
    }
    const size_t next = p + c.len;
    if (c.cls == kCloser && next < n) {
      const Char e = char_at(s, n, next);
      if (e.len == 0) {
        bad = next;
        break;
      }
      if (!is_space(e.cls)) {
        s[w++] = ' ';
        p = space_at_or_after(s, n, next, &bad);
        if (bad != kNone) break;
        continue;
      }
    }
    if (next < n && s[next] == '-') {
      s[w++] = ' ';
      p = letters_end(s, n, next + 1);
      continue;
    }
    if (c.cls == kOtherSpace || c.cls == kCloser || c.cls == kHyphen) {
      s[w++] = ' ';
    } else {
      s[w++] = s[p];  // U+0020 or an apostrophe
    }
    p = next;
  }
  if (bad != kNone) {
    *bad_offset = bad;
    return false;
  }
  text->resize(w);
  return true;
}

}  // namespace phrases
