#include "cli/network_options.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/numbers.h"

namespace cli {
namespace {

constexpr int64_t kMostSeconds = 24 * 60 * 60;
constexpr int64_t kMostJobs = 100;

// "" when `value` is a whole number from `least` to `most`, else why not.
std::string check_range(const std::string& value, int64_t least, int64_t most,
                        std::string_view unit) {
  const std::optional<int64_t> n = base::parse_int64(value);
  if (n && *n >= least && *n <= most) return "";
  std::string why = "must be a whole number of " + std::string(unit) +
                    " from " + std::to_string(least);
  if (most < INT64_MAX) why += " to " + std::to_string(most);
  return why + ", not '" + value + "'";
}

// The value of option `name`, checked already, or `fallback`.
int64_t number_option(const Invocation& args, std::string_view name,
                      int64_t fallback) {
  const auto given = args.options.find(name);
  if (given == args.options.end()) return fallback;
  return base::parse_int64(given->second).value_or(fallback);
}

}  // namespace

std::string check_seconds(const std::string& value) {
  return check_range(value, 1, kMostSeconds, "seconds");
}

std::string check_bytes(const std::string& value) {
  return check_range(value, 1, INT64_MAX, "bytes");
}

std::string check_jobs(const std::string& value) {
  return check_range(value, 1, kMostJobs, "requests");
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
