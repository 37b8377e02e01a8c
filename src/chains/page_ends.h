// The first and last event of a page, by which a server that sends the same
// page again in place of the next one is found out.

#ifndef SRC_CHAINS_PAGE_ENDS_H_
#define SRC_CHAINS_PAGE_ENDS_H_

#include <cstdint>
#include <optional>
#include <string>

namespace simdjson::dom {
class array;
}  // namespace simdjson::dom

namespace chains {

// Each end is the JSON text of the page's unique key field, when the event
// holds it, else of the whole event. Both are empty for an empty page.
struct PageEnds {
  std::string first;
  std::string last;
  // The "_time" of the first and last event, when they hold a whole number.
  std::optional<int64_t> first_time;
  std::optional<int64_t> last_time;

  bool operator==(const PageEnds&) const = default;
};

// The ends of `docs`; `unique_key` names the core's unique key field, if
// known.
PageEnds page_ends(const simdjson::dom::array& docs,
                   const std::optional<std::string>& unique_key);

}  // namespace chains

#endif  // SRC_CHAINS_PAGE_ENDS_H_
