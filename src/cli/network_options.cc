#include "cli/network_options.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/numbers.h"

namespace cli {
namespace {

constexpr int64_t kMostSeconds = 24 * 60 * 60;
constexpr int64_t kMostJobs = 100;

bool in_range(std::string_view value, int64_t least, int64_t most) {
  const std::optional<int64_t> n = base::parse_int64(value);
  return n && *n >= least && *n <= most;
}

// The value of option `name`, checked already, or `fallback`.
int64_t number_option(const Invocation& args, std::string_view name,
                      int64_t fallback) {
  const auto given = args.options.find(name);
  if (given == args.options.end()) return fallback;
  return base::parse_int64(given->second).value_or(fallback);
}

}  // namespace

std::string_view check_seconds(std::string_view value) {
  return in_range(value, 1, kMostSeconds)
             ? ""
             : "a whole number of seconds from 1 to 86400";
}

std::string_view check_bytes(std::string_view value) {
  return in_range(value, 1, INT64_MAX) ? ""
                                       : "a whole number of bytes from 1 on";
}

std::string_view check_jobs(std::string_view value) {
  return in_range(value, 1, kMostJobs) ? "" : "a whole number from 1 to 100";
}

http::Options network_options(const Invocation& args, const Startup& startup) {
  http::Options options;
  options.connect_timeout_s =
      number_option(args, "--connect-timeout", options.connect_timeout_s);
  options.stall_timeout_s =
      number_option(args, "--stall-timeout", options.stall_timeout_s);
  options.max_body_bytes =
      number_option(args, "--max-page-bytes", options.max_body_bytes);
  options.netrc_file = startup.netrc_file;
  return options;
}

int jobs_option(const Invocation& args, int fallback) {
  return static_cast<int>(number_option(args, "--jobs", fallback));
}

}  // namespace cli
