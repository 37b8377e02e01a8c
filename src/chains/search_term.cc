#include "chains/search_term.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace chains {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool escape_at(std::string_view s, size_t i) {
  return i + 2 < s.size() && s[i] == '%' && hex_value(s[i + 1]) >= 0 &&
         hex_value(s[i + 2]) >= 0;
}

// Length of the well-formed UTF-8 character at the start of `b`, or the
// negated length of its longest ill-formed prefix that could have begun one
// (at least 1): such a prefix is replaced by a single U+FFFD, the practice
// Unicode recommends and Python follows.
int utf8_step(std::string_view b) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  int need;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    if (static_cast<size_t>(k) >= b.size()) return -k;
    const unsigned char c = byte(k);
    if (c < lo || c > hi) return -k;
    lo = 0x80;
    hi = 0xBF;
  }
  return need + 1;
}

void append_utf8_with_replacement(std::string_view bytes, std::string* out) {
  while (!bytes.empty()) {
    const int step = utf8_step(bytes);
    if (step > 0) {
      out->append(bytes.substr(0, step));
      bytes.remove_prefix(step);
    } else {
      out->append("\xEF\xBF\xBD");  // U+FFFD
      bytes.remove_prefix(-step);
    }
  }
}

}  // namespace

void filter_search_term(std::string_view term, std::string* out) {
  out->clear();
  std::string run;
  bool ascii = true;
  for (size_t i = 0; i < term.size();) {
    if (!escape_at(term, i)) {
      const char c = term[i++];
      ascii &= static_cast<unsigned char>(c) < 0x80;
      out->push_back(c == '+' ? ' ' : c);
      continue;
    }
    run.clear();
    for (; escape_at(term, i); i += 3) {
      run.push_back(static_cast<char>(hex_value(term[i + 1]) * 16 +
                                      hex_value(term[i + 2])));
    }
    const size_t from = out->size();
    append_utf8_with_replacement(run, out);
    for (size_t k = from; k < out->size(); ++k) {
      char& c = (*out)[k];
      ascii &= static_cast<unsigned char>(c) < 0x80;
      if (c == '+') c = ' ';
    }
  }
  if (ascii) {
    for (char& c : *out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return;
  }
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(*out);
  out->clear();
  text.toLower(icu::Locale::getRoot()).toUTF8String(*out);
}

std::string filterSearchTerm(std::string_view term) {
  std::string out;
  filter_search_term(term, &out);
  return out;
}

}  // namespace chains
