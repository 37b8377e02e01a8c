// What every request of a run is allowed: how long it may wait, how much it
// may read, by when the run must end, and where credentials come from.

#ifndef SRC_HTTP_OPTIONS_H_
#define SRC_HTTP_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "http/deadline.h"

namespace http {

struct Options {
  // Seconds to wait for a connection to be set up.
  int64_t connect_timeout_s = 30;
  // A request is given up once fewer than one byte per second has arrived
  // for this many seconds; a long answer that keeps flowing is never cut.
  int64_t stall_timeout_s = 300;
  // The most bytes one answer's body may hold (2 GiB).
  int64_t max_body_bytes = int64_t{2} << 30;
  // What sets `max_body_bytes`, named in brackets after "larger than N
  // bytes" when an answer is cut there, so that the reader knows what to
  // raise; nothing when empty.
  std::string max_body_bytes_origin;
  // A netrc file with credentials for hosts whose URL carries no password;
  // none when absent.
  std::optional<std::string> netrc_file;
  // When the whole run must end: each request gets no more than the time
  // left, and none is sent once it passed. None when absent.
  std::optional<Deadline> deadline;
};

}  // namespace http

#endif  // SRC_HTTP_OPTIONS_H_
