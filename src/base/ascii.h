// ASCII character tests, case mapping and hexadecimal digits, among them a
// fast scan over runs of ASCII letters, the bulk of every corpus. All of
// them are inline, for the loops over every byte of a corpus.

#ifndef SRC_BASE_ASCII_H_
#define SRC_BASE_ASCII_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace base {

constexpr bool is_ascii_letter(char c) {
  return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}

constexpr bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The white space of C's isspace in the "C" locale: " \t\n\r\v\f".
constexpr bool is_ascii_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// `s` without the white space of `is_ascii_space` at either end.
inline std::string_view trim_ascii_space(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

// The value of a hexadecimal digit of either case, or -1.
constexpr int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr char ascii_lower(char c) {
  return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The hexadecimal digit of the low four bits of `v`, lower-case ("a".."f"),
// as JSON escapes and ids are written.
constexpr char hex_digit(uint64_t v) { return "0123456789abcdef"[v & 0xF]; }

// The same digit upper-case ("A".."F"), as percent-escapes are written.
constexpr char upper_hex_digit(uint64_t v) { return ascii_upper(hex_digit(v)); }

// Equal without regard to ASCII case (header names, enclitics).
inline bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// A mask with the high bit set in every byte of `v` that is an ASCII letter.
// Works a word at a time, without carries between bytes: each byte is first
// reduced to seven bits.
inline uint64_t letter_bytes(uint64_t v) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const uint64_t x = (v & ~kHigh) | 0x2020202020202020ull;  // fold case
  const uint64_t at_least_a = x + 0x1F1F1F1F1F1F1F1Full;    // x >= 'a'
  const uint64_t above_z = x + 0x0505050505050505ull;       // x >  'z'
  return at_least_a & ~above_z & ~v & kHigh;
}

// The end of the run of ASCII letters that starts at `p` (`p` if none),
// never past `end`.
inline const char* letter_run_end(const char* p, const char* end) {
  while (end - p >= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    const uint64_t others = ~letter_bytes(v) & 0x8080808080808080ull;
    if (others != 0) return p + std::countr_zero(others) / 8;
    p += 8;
  }
  while (p < end && is_ascii_letter(*p)) ++p;
  return p;
}

}  // namespace base

#endif  // SRC_BASE_ASCII_H_
