#include "chains/scores_table.h"

#include <charconv>
#include <string_view>

#include "base/replace_file.h"

namespace chains {
namespace {

// std::to_chars without a precision gives the shortest text that reads back
// as the same value, for doubles and whole numbers alike.
template <typename Number>
void append_number(std::string* out, Number value) {
  char buf[32];
  out->append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

// Terms come from visitors and may hold any character.
void append_field(std::string* out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\\':
        *out += "\\\\";
        break;
      case '\t':
        *out += "\\t";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      default:
        *out += c;
    }
  }
}

}  // namespace

std::string scores_table(const std::vector<ScoredEntry>& entries) {
  std::string out =
      "article\tterm\tk\tn_t\tn_a\tN\texpected\tg2\tnpmi\tlift\tband\n";
  for (const ScoredEntry& e : entries) {
    append_field(&out, e.article);
    out += '\t';
    append_field(&out, e.term);
    for (const int64_t n : {e.k, e.n_t, e.n_a, e.n}) {
      out += '\t';
      append_number(&out, n);
    }
    for (const double x : {e.expected, e.g2, e.npmi, e.lift}) {
      out += '\t';
      append_number(&out, x);
    }
    out += '\t';
    out += e.band;
    out += '\n';
  }
  return out;
}

void write_scores_table(const std::string& path,
                        const std::vector<ScoredEntry>& entries) {
  base::replace_file(path, scores_table(entries), kScoreTable);
}

}  // namespace chains
