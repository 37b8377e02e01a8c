// How publish-synonyms delivers a list.

#ifndef SRC_PUBLISH_PUBLISH_OPTIONS_H_
#define SRC_PUBLISH_PUBLISH_OPTIONS_H_

#include <cstddef>
#include <optional>
#include <string>

#include "publish/es_sets.h"

namespace publish {

enum class Format { kSolrManaged, kEsSet };

struct PublishOptions {
  Format format = Format::kSolrManaged;
  // Reload the core or collection, wait for it, and read the map back.
  bool reload = false;
  // Remove what an earlier publish added that the list no longer holds.
  bool replace = false;
  // es-set: where the bodies go; standard output when empty.
  std::string out_file;
  // es-set: the most rules of one body; unset for the default.
  std::optional<size_t> max_rules;
  // How messages name the option that sets `replace`, and the command and
  // option that make a list hold fewer rules: names the caller gives, as
  // its options are called. Messages word around them when empty.
  std::string replace_origin;
  std::string fewer_rules_option;
};

}  // namespace publish

#endif  // SRC_PUBLISH_PUBLISH_OPTIONS_H_
