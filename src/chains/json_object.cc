#include "chains/json_object.h"

#include <stdexcept>

namespace chains {

nlohmann::ordered_json parse_json_object(const std::string& text,
                                         const std::string& path,
                                         const char* what) {
  nlohmann::ordered_json json =
      nlohmann::ordered_json::parse(text, nullptr, false);
  if (json.is_discarded()) {
    throw std::runtime_error(std::string(what) + " '" + path +
                             "' is not valid JSON");
  }
  if (!json.is_object()) {
    throw std::runtime_error(std::string(what) + " '" + path +
                             "' does not hold a JSON object");
  }
  return json;
}

}  // namespace chains
