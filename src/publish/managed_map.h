// The map of a managed synonym resource that a list of rules stands for,
// and its JSON.

#ifndef SRC_PUBLISH_MANAGED_MAP_H_
#define SRC_PUBLISH_MANAGED_MAP_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "publish/synonym_rules.h"

namespace publish {

// Each term to the terms a query for it is rewritten to, as Solr keeps a
// managed synonym map ("managedMap").
using ManagedMap = std::map<std::string, std::vector<std::string>>;

// The map of `rules`. An equivalence ("a b,ab") maps each of its terms to
// all of them, itself included, which is how Solr stores the list form
// `["a b","ab"]`: both find each other. An explicit mapping ("a => b") maps
// each left term to the right ones only, which drops the left term from
// the query, as the file format does. Rules that share a term add up.
ManagedMap managed_map(const std::vector<SynonymRule>& rules);

// Merges `from` into `into` as a PUT does: keys added, values of a key
// joined without repeats.
void merge_into(const ManagedMap& from, ManagedMap* into);

// The JSON object of `map`, compact (no spaces), as it is sent.
std::string compact_json(const ManagedMap& map);

// SolrCloud keeps the whole map in one ZooKeeper node, written pretty-
// printed: about 13% larger than the compact form. The estimate takes 20%
// more, plus room for the resource's own fields.
size_t stored_size_estimate(size_t compact_bytes);

}  // namespace publish

#endif  // SRC_PUBLISH_MANAGED_MAP_H_
