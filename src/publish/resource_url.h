// The parts of a managed synonym resource's URL that a publish needs.

#ifndef SRC_PUBLISH_RESOURCE_URL_H_
#define SRC_PUBLISH_RESOURCE_URL_H_

#include <optional>
#include <string>

namespace publish {

// "http://h:8983/solr/docs/schema/analysis/synonyms/english" as
// base "http://h:8983/solr", core "docs", name "english".
struct ResourceUrl {
  std::string url;
  std::string base;
  std::string core;
  std::string name;

  std::string core_url() const { return base + "/" + core; }
  // The resource that records what this tool published to `url`.
  std::string marker_url() const { return url + "-published"; }
};

// The parts of `url`; none unless it ends in
// "/SOLR/CORE/schema/analysis/synonyms/NAME" with no query or fragment.
std::optional<ResourceUrl> parse_resource_url(const std::string& url);

}  // namespace publish

#endif  // SRC_PUBLISH_RESOURCE_URL_H_
