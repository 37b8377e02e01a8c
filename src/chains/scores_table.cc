#include "chains/scores_table.h"

#include <string_view>

#include "base/numbers.h"
#include "base/replace_file.h"

namespace chains {
namespace {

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
      base::append_shortest(&out, n);
    }
    for (const double x : {e.expected, e.g2, e.npmi, e.lift}) {
      out += '\t';
      base::append_shortest(&out, x);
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
