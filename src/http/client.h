// GET and form POST requests over one kept connection.

#ifndef SRC_HTTP_CLIENT_H_
#define SRC_HTTP_CLIENT_H_

#include <memory>
#include <string>

#include "http/http.h"
#include "http/options.h"

namespace http {

class Transfer;

// Sends its requests one after the other through one libcurl handle, so
// that requests to the same host reuse the connection.
class Client {
 public:
  explicit Client(const Options& options = {});
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  // Sends a GET for `uri` (see `encode_unsafe_uri_chars`), following
  // redirects to HTTP(S) addresses; HTTPS peers are verified. A connection
  // that cannot be set up within the connect time-out, a stall, and an
  // answer beyond the size bound are failed requests. Never throws for a
  // failed request. The body is read into `body_buffer`, emptied first, so
  // that a caller reading page after page can hand back the memory of the
  // previous body rather than grow a new one.
  Response get(const std::string& uri, std::string body_buffer = {});

  // Sends `fields` as an HTML form (application/x-www-form-urlencoded) in
  // a POST to `uri`, as `get` does otherwise but without following
  // redirects: a redirected POST would arrive as a GET without its form.
  // Values of any length travel in the body, where a URL would be cut.
  Response post_form(const std::string& uri, const FormFields& fields,
                     std::string body_buffer = {});

 private:
  std::unique_ptr<Transfer> transfer_;
};

}  // namespace http

#endif  // SRC_HTTP_CLIENT_H_
