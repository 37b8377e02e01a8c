// The fields of a search-analytics event that the chain rules read.

#ifndef SRC_CHAINS_EVENT_H_
#define SRC_CHAINS_EVENT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace simdjson::dom {
class object;
}  // namespace simdjson::dom

namespace chains {

// Each field is absent when the event lacks it or holds a value of another
// kind, except `link`, which any value gives.
struct Event {
  std::optional<std::string_view> ssid, word, athr, link;
  std::optional<int64_t> time, type;

  // A search rather than a click: no link, or the link "0".
  bool is_search() const { return !link || *link == "0"; }
};

// The fields of `object`, found in one walk over its members rather than one
// search per field. A link that is not text reads as its JSON form, kept in
// `*link_json`; the other fields point into `object`.
Event read_event(const simdjson::dom::object& object, std::string* link_json);

}  // namespace chains

#endif  // SRC_CHAINS_EVENT_H_
