// Elasticsearch synonyms sets (PUT _synonyms/NAME) made from a list.

#ifndef SRC_PUBLISH_ES_SETS_H_
#define SRC_PUBLISH_ES_SETS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "publish/synonym_rules.h"

namespace publish {

// Elasticsearch's default bound on the rules of one set.
inline constexpr size_t kDefaultMaxRules = 10000;

// A rule's id: 16 hexadecimal digits of a hash of its text, so that a
// rerun, or the same rule in another list, gets the same id.
std::string rule_id(std::string_view text);

// The bodies `{"synonyms_set":[{"id":…,"synonyms":…},…]}`, each with at most
// `max_rules` rules, in the order of the list; a rule whose text came
// before is left out (its id would name it twice). `*repeats` counts them.
std::vector<std::string> es_set_bodies(const std::vector<SynonymRule>& rules,
                                       size_t max_rules, size_t* repeats);

}  // namespace publish

#endif  // SRC_PUBLISH_ES_SETS_H_
