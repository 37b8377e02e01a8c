#include "phrases/list_lines.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace phrases {
namespace {

constexpr size_t kStretch = size_t{1} << 20;

char* put(char* out, std::string_view s) {
  std::memcpy(out, s.data(), s.size());
  return out + s.size();
}

// A synonym line, "a b,ab\n", is one byte shorter than twice the phrase
// line "a b\n".
size_t line_size(ListKind kind, std::string_view a, std::string_view b) {
  const size_t phrase = a.size() + b.size() + 2;
  return kind == ListKind::kPhrases ? phrase : 2 * phrase - 1;
}

// Lines are copied piece by piece into room sized beforehand, which skips
// the checks and the terminator of appending each piece to a string.
char* put_line(ListKind kind, std::string_view a, std::string_view b,
               char* out) {
  out = put(out, a);
  *out++ = ' ';
  out = put(out, b);
  if (kind == ListKind::kSynonyms) {
    *out++ = ',';
    out = put(out, a);
    out = put(out, b);
  }
  *out++ = '\n';
  return out;
}

}  // namespace

size_t lines_size(const Collocations& coll, ListKind kind, size_t begin,
                  size_t end) {
  size_t size = 0;
  for (size_t i = begin; i < end; ++i) {
    const Collocation& c = coll.ranked[i];
    size += line_size(kind, coll.first(c), coll.second(c));
  }
  return size;
}

void put_lines(const Collocations& coll, ListKind kind, size_t begin,
               size_t end, char* out) {
  for (size_t i = begin; i < end; ++i) {
    const Collocation& c = coll.ranked[i];
    out = put_line(kind, coll.first(c), coll.second(c), out);
  }
}

bool append_lines(const Collocations& coll, ListKind kind,
                  base::AppendFile* file, const std::atomic<bool>& stop) {
  std::vector<char> buf(kStretch);
  size_t used = 0;
  for (const Collocation& c : coll.ranked) {
    const std::string_view a = coll.first(c);
    const std::string_view b = coll.second(c);
    const size_t size = line_size(kind, a, b);
    if (used + size > buf.size()) {
      if (stop.load(std::memory_order_relaxed)) return false;
      file->append(std::string_view(buf.data(), used));
      used = 0;
      if (size > buf.size()) buf.resize(size);
    }
    used = put_line(kind, a, b, buf.data() + used) - buf.data();
  }
  if (stop.load(std::memory_order_relaxed)) return false;
  file->append(std::string_view(buf.data(), used));
  return true;
}

}  // namespace phrases
