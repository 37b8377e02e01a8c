// The entries of the mapping that a run never writes, and their removal
// from the pass's counts.

#ifndef SRC_CHAINS_DENY_LIST_H_
#define SRC_CHAINS_DENY_LIST_H_

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "chains/interner.h"
#include "chains/mappings.h"
#include "chains/term_counts.h"

namespace chains {

// Article keys and terms as the mapping holds them: keys as cut from the
// links, terms as the pass normalizes them (percent-decoded, "+" as a
// space, lower-cased).
struct DenyList {
  // "ARTICLE<TAB>TERM": the term of that article, in the list's order.
  std::vector<std::pair<std::string, std::string>> entries;
  // "*<TAB>TERM": the term of every article.
  std::vector<std::string> every_article;
  // "ARTICLE<TAB>*": every term of the article.
  std::vector<std::string> whole_articles;

  bool empty() const {
    return entries.empty() && every_article.empty() && whole_articles.empty();
  }
};

// Reads the exclude list `path` (see base::read_exclude_list): each entry
// line is ARTICLE, a tab and TERM, either of them "*" for any (not both),
// compared exactly, byte for byte. Throws `std::runtime_error` naming the
// file, and the line of one that is not of that form.
DenyList read_deny_list(const std::string& path);

// Removes from `*counts` what `deny` names: the terms (by their texts in
// `terms`) from their articles, and whole articles, which leave their place
// in the order. Costs time in the list's length times, for "*" terms, the
// number of articles; nothing per counted term.
void deny_entries(const DenyList& deny, const Interner& terms,
                  OrderedMap<TermCounts>* counts);

}  // namespace chains

#endif  // SRC_CHAINS_DENY_LIST_H_
