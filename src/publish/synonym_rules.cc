#include "publish/synonym_rules.h"

#include <algorithm>
#include <stdexcept>

#include "base/ascii.h"
#include "base/text_lines.h"

namespace publish {
namespace {

// `text` cut at each `sep` that no backslash escapes; the pieces keep their
// escapes.
std::vector<std::string_view> split_unescaped(std::string_view text,
                                              std::string_view sep) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\\') {
      i += 2;
    } else if (text.substr(i, sep.size()) == sep) {
      pieces.push_back(text.substr(start, i - start));
      i += sep.size();
      start = i;
    } else {
      ++i;
    }
  }
  pieces.push_back(text.substr(std::min(start, text.size())));
  return pieces;
}

// A term with its escapes taken out ("\," is a comma, "\\" a backslash)
// and its outer spaces trimmed, as Solr reads it.
std::string unescape(std::string_view term) {
  term = base::trim_ascii_space(term);
  std::string out;
  for (size_t i = 0; i < term.size(); ++i) {
    if (term[i] == '\\' && i + 1 < term.size()) ++i;
    out.push_back(term[i]);
  }
  return out;
}

std::vector<std::string> terms(std::string_view side,
                               const std::string& where) {
  std::vector<std::string> out;
  for (const std::string_view piece : split_unescaped(side, ",")) {
    std::string term = unescape(piece);
    if (term.empty()) throw std::runtime_error(where + "an empty term");
    out.push_back(std::move(term));
  }
  return out;
}

}  // namespace

std::vector<SynonymRule> parse_synonym_rules(std::string_view text,
                                             const std::string& what) {
  std::vector<SynonymRule> rules;
  for (const base::TextLine& line : base::text_lines(text)) {
    const std::string where =
        what + " line " + std::to_string(line.number) + ": ";
    const std::vector<std::string_view> sides =
        split_unescaped(line.text, "=>");
    if (sides.size() > 2) {
      throw std::runtime_error(where + "more than one \"=>\"");
    }
    SynonymRule rule;
    rule.line = line.number;
    rule.text = std::string(line.text);
    rule.left = terms(sides[0], where);
    if (sides.size() == 2) rule.right = terms(sides[1], where);
    rules.push_back(std::move(rule));
  }
  return rules;
}

}  // namespace publish
