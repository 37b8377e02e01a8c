// Requests over one kept connection.

#ifndef SRC_HTTP_CLIENT_H_
#define SRC_HTTP_CLIENT_H_

#include <memory>
#include <string>
#include <string_view>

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

  // Sends a GET for `uri` (see `encode_unsafe_uri_chars`), following up to
  // 20 redirects within the same scheme, host and port; a redirect anywhere
  // else fails the request, naming both ends, before anything is sent there.
  // HTTPS peers are verified. A connection that cannot be set up within the
  // connect time-out, a stall, an answer beyond the size bound and the run's
  // deadline (see `Options::deadline`; no request goes out once it passed)
  // are failed requests. Never throws for a
  // failed request. The body is read into `body_buffer`, emptied first, so
  // that a caller reading page after page can hand back the memory of the
  // previous body rather than grow a new one.
  Response get(const std::string& uri, std::string body_buffer = {});

  // Sends `body` (of media type `content_type`) with the verb `verb`
  // ("PUT", "POST"), under the same bounds as `get` but without following
  // redirects, so that a change reaches only the address given. Never
  // throws for a failed request.
  Response send(const char* verb, const std::string& uri, std::string_view body,
                std::string_view content_type);

  // Sends a DELETE for `uri`; as `send`, without a body.
  Response remove(const std::string& uri);

 private:
  std::unique_ptr<Transfer> transfer_;
};

}  // namespace http

#endif  // SRC_HTTP_CLIENT_H_
