#include "chains/create_search_chains.h"

#include <charconv>
#include <chrono>
#include <stdexcept>

#include "chains/chain_search.h"
#include "search/core.h"

namespace chains {
namespace {

constexpr int64_t kDayMs = 24 * 60 * 60 * 1000;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

}  // namespace

int64_t parse_whole_number(const std::string& text, const char* what) {
  std::string_view t = text;
  while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_space(t.back())) t.remove_suffix(1);
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  uint64_t magnitude = 0;
  const auto [end, ec] =
      std::from_chars(t.data(), t.data() + t.size(), magnitude);
  const bool digits_only = !t.empty() && t.front() >= '0' && t.front() <= '9' &&
                           end == t.data() + t.size();
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (!digits_only || ec != std::errc() || magnitude > limit) {
    throw std::runtime_error(std::string(what) +
                             " must be a whole number, not '" + text + "'");
  }
  return negative ? static_cast<int64_t>(0 - magnitude)
                  : static_cast<int64_t>(magnitude);
}

int64_t earliest_time(int64_t now_ms, int64_t days) {
  int64_t span = 0;
  int64_t start = 0;
  if (__builtin_mul_overflow(days, kDayMs, &span) ||
      __builtin_sub_overflow(now_ms, span, &start)) {
    throw std::runtime_error("time window of " + std::to_string(days) +
                             " days is out of range");
  }
  return start;
}

void create_search_chains(const std::string& url,
                          const std::string& destination_file,
                          std::optional<int64_t> time_window,
                          int64_t lower_threshold, int64_t higher_threshold,
                          const Progress& progress) {
  int64_t start_time = 0;
  if (time_window) {
    const auto now = std::chrono::round<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    start_time = earliest_time(now.count(), *time_window);
  }
  search::Core core(url);
  chainSearch chains(core, start_time);
  chains.onPage = progress.events;
  chains.execute();
  chains.filterMappingsDual(lower_threshold, higher_threshold);
  chains.saveFilteredMappings(destination_file);
  if (progress.summary) {
    progress.summary("wrote " + destination_file + " (" +
                     describe_bands(chains.filteredMappings) + ")");
  }
}

void run_create_search_chains(const std::vector<std::string>& args,
                              const Progress& progress) {
  const int64_t days = parse_whole_number(args[2], "DAYS (the time window)");
  const int64_t low = parse_whole_number(args[3], "LOW (the low threshold)");
  const int64_t high = parse_whole_number(args[4], "HIGH (the high threshold)");
  earliest_time(0, days);  // a window out of range fails before any request
  create_search_chains(args[0], args[1], days, low, high, progress);
}

}  // namespace chains
