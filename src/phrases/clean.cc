#include "phrases/clean.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "phrases/utf8.h"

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

inline bool is_letter(char b) {
  return static_cast<unsigned char>(b) < 0x80 && kAsciiClass[b] == kLetter;
}

// A character of the text after universal-newline translation.
struct Char {
  Class cls;
  int len;  // bytes it takes in the raw text; 0 for undecodable bytes
};

class Cleaner {
 public:
  explicit Cleaner(std::string* text) : s_(*text) {}

  bool run(size_t* bad_offset) {
    const size_t n = s_.size();
    size_t p = 0;
    while (p < n) {
      Char c = at(p);
      if (c.len == 0) return fail(p, bad_offset);
      if (c.cls == kLetter) {
        size_t q = letters_end(p);
        if (q < n) {
          const Char d = at(q);
          if (d.len == 0) return fail(q, bad_offset);
          if (d.cls == kMarked) {
            emit_space();
            p = letters_end(q + d.len);
            continue;
          }
          if (d.cls == kCloser && q + d.len < n) {
            const Char e = at(q + d.len);
            if (e.len == 0) return fail(q + d.len, bad_offset);
            if (!is_space(e.cls)) {
              emit_space();
              if (!skip_to_space(q + d.len, &p, bad_offset)) return false;
              continue;
            }
          }
        }
        // Neither alternative applies anywhere inside this run: copy it.
        for (; p < q; ++p) s_[w_++] = static_cast<char>(s_[p] | 0x20);
        continue;
      }
      if (c.cls == kMarked) {
        emit_space();
        p = letters_end(p + c.len);
        continue;
      }
      const size_t next = p + c.len;
      if (c.cls == kCloser && next < n) {
        const Char e = at(next);
        if (e.len == 0) return fail(next, bad_offset);
        if (!is_space(e.cls)) {
          emit_space();
          if (!skip_to_space(next, &p, bad_offset)) return false;
          continue;
        }
      }
      if (next < n && s_[next] == '-') {
        emit_space();
        p = letters_end(next + 1);
        continue;
      }
      if (c.cls == kOtherSpace || c.cls == kCloser || c.cls == kHyphen) {
        emit_space();
      } else {
        s_[w_++] = s_[p];  // U+0020 or an apostrophe
      }
      p = next;
    }
    s_.resize(w_);
    return true;
  }

 private:
  static bool is_space(Class c) { return c == kSpace || c == kOtherSpace; }

  Char at(size_t p) const {
    const auto b = static_cast<unsigned char>(s_[p]);
    if (b < 0x80) {
      if (b == '\r' && p + 1 < s_.size() && s_[p + 1] == '\n') {
        return {kOtherSpace, 2};
      }
      return {static_cast<Class>(kAsciiClass[b]), 1};
    }
    const Utf8Char u = decode_utf8(s_, p);
    return {is_unicode_space(u.cp) ? kOtherSpace : kMarked, u.len};
  }

  size_t letters_end(size_t p) const {
    while (p < s_.size() && is_letter(s_[p])) ++p;
    return p;
  }

  // Sets `*p` to the first whitespace at or after `from`, or to the end.
  bool skip_to_space(size_t from, size_t* p, size_t* bad_offset) const {
    size_t i = from;
    while (i < s_.size()) {
      const Char c = at(i);
      if (c.len == 0) return fail(i, bad_offset);
      if (is_space(c.cls)) break;
      i += c.len;
    }
    *p = i;
    return true;
  }

  void emit_space() { s_[w_++] = ' '; }

  static bool fail(size_t at, size_t* bad_offset) {
    *bad_offset = at;
    return false;
  }

  std::string& s_;
  size_t w_ = 0;  // never passes the read position, so cleaning is in place
};

}  // namespace

bool clean_corpus(std::string* text, size_t* bad_offset) {
  return Cleaner(text).run(bad_offset);
}

}  // namespace phrases
