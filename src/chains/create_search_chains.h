// The create_search_chains command.

#ifndef SRC_CHAINS_CREATE_SEARCH_CHAINS_H_
#define SRC_CHAINS_CREATE_SEARCH_CHAINS_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "chains/elevate.h"
#include "chains/pass_options.h"
#include "chains/progress.h"
#include "http/options.h"

namespace chains {

// What a run that read no event does with its destination file.
enum class WhenNoEvents {
  kWriteEmptyBands,
  // The file is left as it was, and not made when missing.
  kKeepDestination,
};

// Mines the events of the analytics core at `url` from `time_window` days
// before `now_ms` (milliseconds since the Unix epoch; every event when
// absent), bands the counts with the two thresholds and writes the mapping
// file `destination_file`; `pass` says how the events are read and counted,
// and every request is bound by `network`. The pass's messages go to `out`.
// Throws `std::runtime_error` when the events cannot be read or the file
// cannot be written; the file is then left as it was. Returns the number of
// events read; when it is 0, `when_empty` says whether the file was written.
// The file of `elevate`, when named, must be writable before the first
// request too; its best bets are picked from the entries banded by score
// (see `write_elevate_file`).
int64_t create_search_chains(
    const std::string& url, const std::string& destination_file,
    std::optional<int64_t> time_window, std::ostream& out, int64_t now_ms,
    int64_t lower_threshold = 2, int64_t higher_threshold = 10,
    const Progress& progress = {}, const PassOptions& pass = {},
    const http::Options& network = {},
    WhenNoEvents when_empty = WhenNoEvents::kWriteEmptyBands,
    const ElevateOptions& elevate = {});

// The earliest event time of a window of `days` days ending at `now_ms`
// (milliseconds since the Unix epoch). Throws `std::runtime_error` when the
// result does not fit.
int64_t earliest_time(int64_t now_ms, int64_t days);

}  // namespace chains

#endif  // SRC_CHAINS_CREATE_SEARCH_CHAINS_H_
