// The moment a whole run must end by, which bounds each of its requests.

#ifndef SRC_HTTP_DEADLINE_H_
#define SRC_HTTP_DEADLINE_H_

#include <chrono>
#include <cstdint>
#include <string>

namespace http {

struct Deadline {
  std::chrono::steady_clock::time_point at;
  // What set it (`--max-time 60`), named when a request fails for it.
  std::string origin;
};

// The whole milliseconds left until `deadline`; 0 or less once it passed.
int64_t ms_left(const Deadline& deadline);

// Why a request got no answer once `deadline` passed: "the run's deadline
// passed (--max-time 60)".
std::string deadline_passed(const Deadline& deadline);

}  // namespace http

#endif  // SRC_HTTP_DEADLINE_H_
