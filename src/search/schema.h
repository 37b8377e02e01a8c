// What the pass asks of a core's schema.

#ifndef SRC_SEARCH_SCHEMA_H_
#define SRC_SEARCH_SCHEMA_H_

#include <optional>
#include <string>

#include "http/client.h"

namespace search {

// The name of the unique key field of the core (or collection) at
// `core_url`, from one GET of `core_url` + "/schema/uniquekey" through
// `client`. No result when the request fails (see `ServerRequests`) or the
// answer holds no text "uniqueKey". Prints nothing.
std::optional<std::string> unique_key(http::Client& client,
                                      const std::string& core_url);

}  // namespace search

#endif  // SRC_SEARCH_SCHEMA_H_
