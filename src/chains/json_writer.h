// The JSON text of the files this tool writes.

#ifndef SRC_CHAINS_JSON_WRITER_H_
#define SRC_CHAINS_JSON_WRITER_H_

#include <optional>
#include <string>

#include "chains/mappings.h"

namespace chains {

// The bands as one line of JSON: members in order, ", " between members and
// elements, ": " after keys, no line end.
std::string bands_json(const Bands& bands);

// A redirect cache: one line of JSON, each key with its text or null.
std::string cache_json(const OrderedMap<std::optional<std::string>>& cache);

}  // namespace chains

#endif  // SRC_CHAINS_JSON_WRITER_H_
