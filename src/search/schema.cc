#include "search/schema.h"

#include <simdjson.h>

namespace search {

std::optional<std::string> unique_key(http::Client& client,
                                      const std::string& core_url) {
  const http::Response response =
      client.get(core_url + "/schema/uniquekey?wt=json");
  if (!response.error.empty() || response.status >= 400) return std::nullopt;
  simdjson::dom::parser parser;
  std::string_view key;
  if (parser.parse(response.body)["uniqueKey"].get(key) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  return std::string(key);
}

}  // namespace search
