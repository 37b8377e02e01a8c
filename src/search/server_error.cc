#include "search/server_error.h"

#include <simdjson.h>

#include "base/visible_text.h"

namespace search {
namespace {

constexpr size_t kBodyChars = 200;
// Solr's messages are a line or two; a longer one is cut all the same, as
// a hostile server could send any amount.
constexpr size_t kMessageChars = 1000;

}  // namespace

bool ServerError::may_pass() const {
  const bool client_fault = status >= 400 && status < 500;
  return !client_fault || status == 408 || status == 429;
}

std::string ServerError::describe() const {
  std::string text = "search server answered " + std::to_string(status);
  if (!message.empty()) text += ": " + message;
  return text;
}

std::string_view ServerError::remedy() const {
  if (status == 401 || status == 403) {
    return "check the user and password, in the URL or netrc";
  }
  if (status >= 300 && status < 400) {
    return "a redirect: give the URL it leads to";
  }
  if (status == 404 && !from_solr) return "check the core's name in the URL";
  return "";
}

ServerError read_server_error(long status, std::string_view body) {
  ServerError error{.status = status};
  simdjson::dom::parser parser;
  simdjson::padded_string padded(body);
  std::string_view msg;
  if (parser.parse(padded)["error"]["msg"].get(msg) == simdjson::SUCCESS) {
    error.message = base::visible_text(msg, kMessageChars);
    error.from_solr = true;
  } else {
    error.message = base::visible_text(body, kBodyChars);
  }
  return error;
}

}  // namespace search
