// The fields of a search-analytics event that the chain rules read.

#ifndef SRC_CHAINS_EVENT_H_
#define SRC_CHAINS_EVENT_H_

#include <cstddef>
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

  // Holds what every rule needs: an SSID, a time and a type. The rules pass
  // over any other event.
  bool usable() const { return ssid && time && type; }

  // A usable search or click (type 2) with a word: the events whose term
  // the rules look up.
  bool carries_term() const { return usable() && *type == 2 && word; }

  // The article a click leads to: its author link from "p=" on; empty for a
  // search and for a link without "p=", which name no article.
  std::string_view clicked_article() const {
    if (is_search() || !athr) return {};
    const size_t p = athr->find("p=");
    return p == std::string_view::npos ? std::string_view() : athr->substr(p);
  }
};

// The fields of `object`, found in one walk over its members rather than one
// search per field. A link that is not text reads as its JSON form, kept in
// `*link_json`; the other fields point into `object`.
Event read_event(const simdjson::dom::object& object, std::string* link_json);

}  // namespace chains

#endif  // SRC_CHAINS_EVENT_H_
