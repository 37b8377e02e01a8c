#include "chains/article_key.h"

namespace chains {
namespace {

bool is_unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '~' || c == '-';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character a "%XX" at the start of `s` stands for, or '\0' when `s`
// starts with no such escape.
char escaped(std::string_view s) {
  if (s.size() < 3 || s[0] != '%') return '\0';
  const int high = hex_value(s[1]);
  const int low = hex_value(s[2]);
  if (high < 0 || low < 0) return '\0';
  return static_cast<char>(high * 16 + low);
}

}  // namespace

bool is_article_key(std::string_view key) {
  if (!key.starts_with("p=")) return false;
  std::string_view rest = key.substr(2);
  size_t chars = 0;
  while (!rest.empty()) {
    if (++chars > kMaxKeyChars) return false;
    if (is_unreserved(rest[0])) {
      rest.remove_prefix(1);
    } else if (is_unreserved(escaped(rest))) {
      rest.remove_prefix(3);
    } else {
      return false;
    }
  }
  return chars > 0;
}

}  // namespace chains
