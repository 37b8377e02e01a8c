#include "chains/mapping_diff_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "base/thousands.h"
#include "base/visible_text.h"

namespace chains {
namespace {

// Whole: two terms that differ only past a cut would look the same.
std::string shown(std::string_view text) {
  return base::visible_text(text, SIZE_MAX);
}

void append_band_term(const std::pair<std::string, std::string>& entry,
                      std::string* out) {
  base::JsonObjectWriter o(out);
  o.string("band", entry.first);
  o.string("term", entry.second);
  o.close();
}

void append_move(const TermMove& move, std::string* out) {
  base::JsonObjectWriter o(out);
  o.string("term", move.term);
  o.string("from", move.from_band);
  o.string("to", move.to_band);
  o.close();
}

void append_article(const ArticleChange& change, std::string* out) {
  base::JsonObjectWriter o(out);
  o.string("article", change.article);
  base::append_json_array(change.added, append_band_term, o.member("added"));
  base::append_json_array(change.removed, append_band_term,
                          o.member("removed"));
  base::append_json_array(change.moved, append_move, o.member("moved"));
  o.close();
}

}  // namespace

std::string diff_lines(const MappingDiff& diff) {
  std::string out;
  for (const ArticleChange& a : diff.articles) {
    out += shown(a.article) + "\n";
    for (const auto& [band, term] : a.added) {
      out += "  + " + shown(band) + ": " + shown(term) + "\n";
    }
    for (const auto& [band, term] : a.removed) {
      out += "  - " + shown(band) + ": " + shown(term) + "\n";
    }
    for (const TermMove& m : a.moved) {
      out += "  ~ " + shown(m.from_band) + " -> " + shown(m.to_band) + ": " +
             shown(m.term) + "\n";
    }
  }
  return out;
}

std::string diff_summary(const MappingDiff& diff) {
  return base::counted(diff.articles.size(), "article", "articles") +
         " changed: " + base::counted(diff.added, "term", "terms") +
         " added, " + base::group_thousands(diff.removed) + " removed, " +
         base::group_thousands(diff.moved) + " moved";
}

std::string diff_json(const MappingDiff& diff) {
  std::string out;
  base::JsonObjectWriter o(&out);
  base::append_json_array(diff.articles, append_article, o.member("articles"));
  o.number("added", diff.added);
  o.number("removed", diff.removed);
  o.number("moved", diff.moved);
  o.close();
  return out;
}

}  // namespace chains
