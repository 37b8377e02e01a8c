#include "chains/json_writer.h"

#include <cstdio>

namespace chains {
namespace {

// Decodes one UTF-8 character at the start of `s`; sets `*len` (at least 1)
// and gives U+FFFD for a byte that starts no well-formed character.
char32_t decode(std::string_view s, size_t* len) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  *len = 1;
  if (lead < 0x80) return lead;
  int need = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0xFFFD;
  }
  if (s.size() <= static_cast<size_t>(need)) return 0xFFFD;
  for (int k = 1; k <= need; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0xFFFD;
    cp = cp << 6 | (b(k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0xFFFD;
  }
  *len = need + 1;
  return cp;
}

void append_u(char32_t unit, std::string* out) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(unit));
  out->append(buf);
}

void append_term_list(const std::vector<std::string>& terms, std::string* out) {
  out->push_back('[');
  for (size_t i = 0; i < terms.size(); ++i) {
    if (i != 0) out->append(", ");
    append_json_string(terms[i], out);
  }
  out->push_back(']');
}

// Appends `map` as a JSON object, each value written by `write_value`.
template <typename V, typename F>
void append_object(const OrderedMap<V>& map, F write_value, std::string* out) {
  out->push_back('{');
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) out->append(", ");
    first = false;
    append_json_string(key, out);
    out->append(": ");
    write_value(value, out);
  }
  out->push_back('}');
}

}  // namespace

void append_json_string(std::string_view text, std::string* out) {
  out->push_back('"');
  while (!text.empty()) {
    size_t len = 1;
    const char32_t c = decode(text, &len);
    text.remove_prefix(len);
    switch (c) {
      case '"':
        out->append("\\\"");
        continue;
      case '\\':
        out->append("\\\\");
        continue;
      case '\b':
        out->append("\\b");
        continue;
      case '\f':
        out->append("\\f");
        continue;
      case '\n':
        out->append("\\n");
        continue;
      case '\r':
        out->append("\\r");
        continue;
      case '\t':
        out->append("\\t");
        continue;
      default:
        break;
    }
    if (c >= 0x20 && c <= 0x7E) {
      out->push_back(static_cast<char>(c));
    } else if (c <= 0xFFFF) {
      append_u(c, out);
    } else {
      const char32_t v = c - 0x10000;
      append_u(0xD800 + (v >> 10), out);
      append_u(0xDC00 + (v & 0x3FF), out);
    }
  }
  out->push_back('"');
}

std::string bands_json(const Bands& bands) {
  std::string out;
  append_object(
      bands,
      [](const ConceptTermMap& band, std::string* o) {
        append_object(band, append_term_list, o);
      },
      &out);
  return out;
}

std::string cache_json(const OrderedMap<std::optional<std::string>>& cache) {
  std::string out;
  append_object(
      cache,
      [](const std::optional<std::string>& value, std::string* o) {
        if (value) {
          append_json_string(*value, o);
        } else {
          o->append("null");
        }
      },
      &out);
  return out;
}

}  // namespace chains
