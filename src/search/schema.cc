#include "search/schema.h"

#include "search/json_answer.h"
#include "search/server_requests.h"

namespace search {

std::optional<std::string> unique_key(http::Client& client,
                                      const std::string& core_url) {
  ServerRequests server(client);
  const std::optional<JsonAnswer> answer =
      server.look_up(core_url + "/schema/uniquekey?wt=json");
  std::string_view key;
  if (!answer || answer->root()["uniqueKey"].get(key) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  return std::string(key);
}

}  // namespace search
