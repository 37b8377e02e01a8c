// Many HEAD requests at once, over kept connections.

#ifndef SRC_HTTP_HEAD_ALL_H_
#define SRC_HTTP_HEAD_ALL_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "http/http.h"
#include "http/options.h"

namespace http {

// How an answer 429 or 503 that carries "Retry-After: SECONDS" is asked
// for again: after that wait, at most `max_retries` times, and never when
// the waits for one URI would add up to more than `max_wait_s`.
struct RetryAfter {
  int max_retries = 3;
  int64_t max_wait_s = 60;
};

// After this many requests in a row got no HTTP answer (refused, timed
// out, reset), the site is taken as down and the URIs not asked yet are
// not asked: an outage costs seconds, not a time-out per URI.
inline constexpr size_t kFailuresInARowLeast = 20;

// Told how many answers have come back so far.
using AnswerProgress = std::function<void(size_t answered)>;

// Sends a HEAD request to each of `uris` (see `encode_unsafe_uri_chars`),
// without following redirects, at most `jobs` at a time, and gives the
// answers in the order of `uris`, whatever order they came back in. An
// answer that `retry` allows to ask for again is not given; the last one
// is. `on_answer`, if set, is called after each final answer. Never throws
// for a failed request: its `Response::error` says what went wrong. Once
// `options.deadline` passes, or `kFailuresInARowLeast` requests in a row
// failed, no further request starts: the URIs not asked get a response
// marked `unsent` that says why.
std::vector<Response> head_all(const std::vector<std::string>& uris, int jobs,
                               const Options& options,
                               const AnswerProgress& on_answer = nullptr,
                               const RetryAfter& retry = {});

}  // namespace http

#endif  // SRC_HTTP_HEAD_ALL_H_
