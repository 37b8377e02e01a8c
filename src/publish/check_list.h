// A synonym list checked against a field type's query analyzer: which
// rules the filters before the synonym filter change, empty or merge.

#ifndef SRC_PUBLISH_CHECK_LIST_H_
#define SRC_PUBLISH_CHECK_LIST_H_

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "http/options.h"
#include "publish/field_analysis.h"
#include "publish/synonym_rules.h"

namespace publish {

// The flags a rule may carry, in the order a row lists them.
inline constexpr char kLostWord[] = "lost-word";
inline constexpr char kChanged[] = "changed";
inline constexpr char kOneToken[] = "one-token";
inline constexpr char kSameAs[] = "same-as";
inline constexpr const char* kCheckFlags[] = {kLostWord, kChanged, kOneToken,
                                              kSameAs};

// One rule as the analyzer left it.
struct CheckedRule {
  const SynonymRule* rule = nullptr;
  // Each term's tokens joined by spaces; the terms joined by ", ", and an
  // explicit mapping's sides by " => ".
  std::string tokens = {};
  // The flags it earned, in `kCheckFlags` order; "same-as:LINE" names the
  // first rule that analyses alike.
  std::vector<std::string> flags = {};
};

// What the analyzer did to one term: all that a rule's check needs of it.
struct TermFindings {
  // Its tokens joined by spaces.
  std::string tokens = {};
  // A word is gone: no token is left where it stood.
  bool lost_word = false;
  // A token differs from the word at its place, or stands where no single
  // word stood.
  bool changed = false;
  // Several words became one token.
  bool one_token = false;
};

TermFindings find_in_term(const AnalyzedTerm& term);

// `rules` checked against `findings`, which holds what the analyzer did to
// `terms`, each distinct term of the rules once.
std::vector<CheckedRule> check_rules(const std::vector<SynonymRule>& rules,
                                     const std::vector<std::string>& terms,
                                     const std::vector<TermFindings>& findings);

// The distinct terms of `rules`, in the order they first appear.
std::vector<std::string> distinct_terms(const std::vector<SynonymRule>& rules);

// What a check found.
struct CheckSummary {
  size_t rules = 0;
  // Rules with at least one flag.
  size_t flagged = 0;
  // How many rules carry each flag (by name, without ":LINE").
  std::map<std::string, size_t> counts = {};
};

// Reads the list at `list_path`, checks it against the field type of
// `where`, and writes a row per rule to `out` (TSV: line, rule, tokens,
// flags joined by ","; a header row first). Throws `std::runtime_error`
// when the list does not parse or a request fails.
CheckSummary check_list(const std::string& list_path,
                        const FieldAnalysis& where,
                        const http::Options& network, std::ostream& out);

}  // namespace publish

#endif  // SRC_PUBLISH_CHECK_LIST_H_
