// What the search server said when it refused a request.

#ifndef SRC_SEARCH_SERVER_ERROR_H_
#define SRC_SEARCH_SERVER_ERROR_H_

#include <string>
#include <string_view>

namespace search {

// An answer with a status of 400 or above, or of 300 or above where a
// redirect is not followed.
struct ServerError {
  long status = 0;
  // The server's own words, safe to show (see `base::visible_text`):
  // "error"."msg" of a JSON body, else the body's first 200 characters;
  // empty when the body holds nothing.
  std::string message = {};
  // Whether the body was Solr's own JSON error: a core answered. A 404
  // without it comes from the web server: no core by that name.
  bool from_solr = false;

  // Whether asking again may change the answer: every status but a 4xx
  // other than 408 (time-out) and 429 (too many requests), which say that
  // the request itself is wrong.
  bool may_pass() const;

  // "search server answered 400: sort param field can't be found: _time".
  std::string describe() const;

  // What the user can do about it where the answer alone says so: "check
  // the user and password, in the URL or netrc" for 401 and 403, "a
  // redirect: give the URL it leads to" for a redirect, "check the core's
  // name in the URL" for a 404 that no core sent; empty otherwise.
  std::string_view remedy() const;
};

// The error that `body` explains, as an answer with `status`.
ServerError read_server_error(long status, std::string_view body);

}  // namespace search

#endif  // SRC_SEARCH_SERVER_ERROR_H_
