// Where a GET may follow a redirect. Seen only inside the HTTP room.

#ifndef SRC_HTTP_REDIRECT_H_
#define SRC_HTTP_REDIRECT_H_

#include <string>

namespace http {

// The next request of a redirect: `url` to ask, or why the redirect is not
// followed (`refusal`); exactly one of the two is set.
struct Redirect {
  std::string url;
  std::string refusal;
};

// The redirect from `from` to `to`, an absolute URL as libcurl resolves a
// Location. It is followed only to the same scheme, host and port: another
// host must not get the request, nor the credentials it carries (a netrc
// "default" entry answers for any host). A redirect followed keeps the user
// information of `from` when `to` has none, as libcurl does on the same
// host. The refusal names both ends, passwords masked.
Redirect follow_redirect(const std::string& from, const std::string& to);

}  // namespace http

#endif  // SRC_HTTP_REDIRECT_H_
