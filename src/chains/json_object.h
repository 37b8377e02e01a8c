// Reading the JSON object that a file of this tool holds.

#ifndef SRC_CHAINS_JSON_OBJECT_H_
#define SRC_CHAINS_JSON_OBJECT_H_

#include <nlohmann/json.hpp>
#include <string>

namespace chains {

// The JSON object in `text`, read from the `what` at `path` (such as
// "redirect cache"), members in the order they stand. Throws
// `std::runtime_error` naming both when `text` is not JSON or holds
// anything but an object.
nlohmann::ordered_json parse_json_object(const std::string& text,
                                         const std::string& path,
                                         const char* what);

}  // namespace chains

#endif  // SRC_CHAINS_JSON_OBJECT_H_
