// UTF-8 decoding, strict or replacing, and the Unicode white space.

#ifndef SRC_BASE_UTF8_H_
#define SRC_BASE_UTF8_H_

#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// One decoded character: its code point and the number of bytes it took.
struct Utf8Char {
  char32_t cp;
  int len;
};

// Decodes the character that starts at `text[pos]`; `pos` must be in range.
// `len` is 0 when the bytes there are not well-formed UTF-8 (a stray
// continuation byte, a truncated or overlong sequence, a surrogate, or a
// value above U+10FFFF).
inline Utf8Char decode_utf8(std::string_view text, size_t pos) {
  // ICU counts in int32_t: offsets are taken from `pos`, so that texts of
  // 2 GiB and more decode too.
  const auto* s = reinterpret_cast<const uint8_t*>(text.data() + pos);
  const auto length =
      static_cast<int32_t>(std::min<size_t>(text.size() - pos, 4));
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(s, i, length, c);
  if (c < 0) return {0, 0};
  return {static_cast<char32_t>(c), i};
}

// The length of the character at `text[pos]`, for stepping over text of any
// quality: 1 for a byte that starts no well-formed character.
inline size_t char_len_at(std::string_view text, size_t pos) {
  const Utf8Char c = decode_utf8(text, pos);
  return c.len == 0 ? 1 : static_cast<size_t>(c.len);
}

// As `decode_utf8`, but an ill-formed sequence decodes as U+FFFD and `len`
// covers its maximal subpart (the Unicode practice for replacement: "\xe2\x82x"
// gives U+FFFD for two bytes, then "x"). `len` is never 0.
inline Utf8Char decode_utf8_or_fffd(std::string_view text, size_t pos) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data() + pos);
  const auto length =
      static_cast<int32_t>(std::min<size_t>(text.size() - pos, 4));
  int32_t i = 0;
  UChar32 c;
  U8_NEXT_OR_FFFD(s, i, length, c);
  return {static_cast<char32_t>(c), i};
}

// The character that ends just before `text[pos]` (`pos` > 0), for
// stepping back over text: `len` is the number of bytes stepped back and is
// never 0; an ill-formed sequence decodes as U+FFFD.
inline Utf8Char decode_utf8_before_or_fffd(std::string_view text, size_t pos) {
  // At most four bytes back matter; starting there keeps ICU's offsets small.
  const size_t from = pos < 4 ? 0 : pos - 4;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data() + from);
  auto i = static_cast<int32_t>(pos - from);
  UChar32 c;
  U8_PREV_OR_FFFD(s, 0, i, c);
  return {static_cast<char32_t>(c), static_cast<int>(pos - from) - i};
}

// Returns the offset of the first byte of `text` that does not start a
// well-formed UTF-8 character, or `std::string_view::npos` if there is none.
size_t find_invalid_utf8(std::string_view text);

// Appends `bytes` to `*out` with every ill-formed part replaced by U+FFFD
// (see `decode_utf8_or_fffd`).
void append_utf8_or_fffd(std::string_view bytes, std::string* out);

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

// Whether the character at `text[pos]` is white space as above; `*len` is
// its length as `char_len_at` gives it.
inline bool unicode_space_at(std::string_view text, size_t pos, size_t* len) {
  const auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) {
    *len = 1;
    return is_unicode_space(b);
  }
  const Utf8Char c = decode_utf8(text, pos);
  *len = c.len == 0 ? 1 : static_cast<size_t>(c.len);
  return c.len != 0 && is_unicode_space(c.cp);
}

}  // namespace base

#endif  // SRC_BASE_UTF8_H_
