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

std::string counted(size_t n, std::string_view one, std::string_view many) {
  return base::group_thousands(n) + " " + std::string(n == 1 ? one : many);
}

void append_member(std::string_view name, std::string_view value,
                   std::string* out) {
  base::append_json_string(name, out);
  out->append(": ");
  base::append_json_string(value, out);
}

void append_band_term(const std::pair<std::string, std::string>& entry,
                      std::string* out) {
  out->push_back('{');
  append_member("band", entry.first, out);
  out->append(", ");
  append_member("term", entry.second, out);
  out->push_back('}');
}

void append_move(const TermMove& move, std::string* out) {
  out->push_back('{');
  append_member("term", move.term, out);
  out->append(", ");
  append_member("from", move.from_band, out);
  out->append(", ");
  append_member("to", move.to_band, out);
  out->push_back('}');
}

void append_article(const ArticleChange& change, std::string* out) {
  out->push_back('{');
  append_member("article", change.article, out);
  out->append(", \"added\": ");
  base::append_json_array(change.added, append_band_term, out);
  out->append(", \"removed\": ");
  base::append_json_array(change.removed, append_band_term, out);
  out->append(", \"moved\": ");
  base::append_json_array(change.moved, append_move, out);
  out->push_back('}');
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
  return counted(diff.articles.size(), "article", "articles") +
         " changed: " + counted(diff.added, "term", "terms") + " added, " +
         base::group_thousands(diff.removed) + " removed, " +
         base::group_thousands(diff.moved) + " moved";
}

std::string diff_json(const MappingDiff& diff) {
  std::string out = "{\"articles\": ";
  base::append_json_array(diff.articles, append_article, &out);
  out += ", \"added\": " + std::to_string(diff.added) +
         ", \"removed\": " + std::to_string(diff.removed) +
         ", \"moved\": " + std::to_string(diff.moved) + "}";
  return out;
}

}  // namespace chains
