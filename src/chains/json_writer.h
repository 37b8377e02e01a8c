// The JSON text of the files this tool writes.

#ifndef SRC_CHAINS_JSON_WRITER_H_
#define SRC_CHAINS_JSON_WRITER_H_

#include <optional>
#include <string>
#include <string_view>

#include "chains/mappings.h"

namespace chains {

// Appends `text` (UTF-8) as a JSON string: quotation mark and backslash
// escaped with a backslash; backspace, form feed, line feed, carriage return
// and tab as \b \f \n \r \t; every other character outside space..tilde as
// \u with four lower-case hex digits, beyond the Basic Multilingual Plane as
// a surrogate pair; the solidus as it is. The output is pure ASCII. Bytes
// that are not UTF-8 are written as U+FFFD.
void append_json_string(std::string_view text, std::string* out);

// The bands as one line of JSON: members in order, ", " between members and
// elements, ": " after keys, no line end.
std::string bands_json(const Bands& bands);

// A redirect cache: one line of JSON, each key with its text or null.
std::string cache_json(const OrderedMap<std::optional<std::string>>& cache);

}  // namespace chains

#endif  // SRC_CHAINS_JSON_WRITER_H_
