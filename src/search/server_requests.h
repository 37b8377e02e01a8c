// Requests to the search server besides the select pages: its admin, schema
// and analysis handlers and its managed resources.

#ifndef SRC_SEARCH_SERVER_REQUESTS_H_
#define SRC_SEARCH_SERVER_REQUESTS_H_

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/client.h"
#include "http/http.h"
#include "search/json_answer.h"

namespace search {

// Sends requests through a client it borrows and holds every answer to one
// rule: no answer, a status of 300 or above (a change is never sent on to a
// redirect, so one fails as a refusal does) and, where the answer is read,
// a body that is not JSON are failures. A failure throws
// `std::runtime_error` naming the request, its URL's password masked:
// "GET URL: no answer: WHY", "PUT URL: search server answered 401: MSG
// (check the user and password, in the URL or netrc)", "POST URL: JSON
// parse error: WHY". Answers are read by simdjson into `JsonAnswer`s, each
// valid for as long as it lives.
class ServerRequests {
 public:
  // `client` must outlive the requests.
  explicit ServerRequests(http::Client& client);

  // What a refusal or a missing answer means for the run, told after its
  // cause and before its remedy ("nothing further was sent"); nothing when
  // empty.
  std::string after_failure;

  // The answer to a GET of `url`; none when its status is one of `absent`.
  std::optional<JsonAnswer> get(const std::string& url,
                                std::initializer_list<long> absent = {});

  // The answer to a GET of `url`, or none for any failure: for what a server
  // may lack without fault. Never throws.
  std::optional<JsonAnswer> look_up(const std::string& url);

  // Sends `json` to `url` with a PUT.
  void put(const std::string& url, std::string_view json);

  // Sends a DELETE for `url`. A 404 is no failure: what was asked is so.
  void remove(const std::string& url);

  // The answer to a POST of the form `fields` to `url`.
  JsonAnswer post_form(const std::string& url, const http::FormFields& fields);

  // "VERB URL", the password of `url` masked: a request as messages name it.
  static std::string named(std::string_view verb, const std::string& url);

 private:
  // Throws unless `response` is an answer to act on.
  void require_answer(const http::Response& response, std::string_view verb,
                      const std::string& url) const;
  // The JSON of `body`, or none with the parser's description in `*error`.
  std::optional<JsonAnswer> parse(const std::string& body, std::string* error);
  // The JSON of an answer, or a throw naming the request.
  JsonAnswer parsed(const http::Response& response, std::string_view verb,
                    const std::string& url);

  http::Client* client_;
  // Reused while no answer holds it.
  std::shared_ptr<JsonParser> parser_;
};

}  // namespace search

#endif  // SRC_SEARCH_SERVER_REQUESTS_H_
