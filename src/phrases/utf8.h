// UTF-8 decoding and the Unicode character classes that corpus cleaning and
// word tokenization share.

#ifndef SRC_PHRASES_UTF8_H_
#define SRC_PHRASES_UTF8_H_

#include <cstddef>
#include <string_view>

namespace phrases {

// One decoded character: its code point and the number of bytes it took.
// `len` is 0 when the bytes at that position are not well-formed UTF-8
// (a stray continuation byte, a truncated or overlong sequence, a surrogate,
// or a value above U+10FFFF).
struct Utf8Char {
  char32_t cp;
  int len;
};

// Decodes the character that starts at `text[pos]`; `pos` must be in range.
inline Utf8Char decode_utf8(std::string_view text, size_t pos) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const size_t avail = text.size() - pos;
  const unsigned char b0 = s[0];
  if (b0 < 0x80) return {b0, 1};
  auto cont = [&](size_t i) { return i < avail && (s[i] & 0xC0) == 0x80; };
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (!cont(1)) return {0, 0};
    return {char32_t(b0 & 0x1F) << 6 | (s[1] & 0x3F), 2};
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (!cont(1) || !cont(2)) return {0, 0};
    const char32_t cp =
        char32_t(b0 & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
    return {cp, 3};
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return {0, 0};
    const char32_t cp = char32_t(b0 & 0x07) << 18 |
                        char32_t(s[1] & 0x3F) << 12 |
                        char32_t(s[2] & 0x3F) << 6 | (s[3] & 0x3F);
    if (cp < 0x10000 || cp > 0x10FFFF) return {0, 0};
    return {cp, 4};
  }
  return {0, 0};
}

// Returns the offset of the first byte of `text` that does not start a
// well-formed UTF-8 character, or `std::string_view::npos` if there is none.
size_t find_invalid_utf8(std::string_view text);

// Number of code points in well-formed UTF-8 `text`.
size_t count_code_points(std::string_view text);

// Whitespace in the Unicode sense used throughout: U+0009..U+000D,
// U+001C..U+001F, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F and U+3000. U+200B, U+180E and U+FEFF are not.
inline bool is_unicode_space(char32_t c) {
  if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
  if (c < 0x1680) return c == 0x85 || c == 0xA0;
  return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace phrases

#endif  // SRC_PHRASES_UTF8_H_
