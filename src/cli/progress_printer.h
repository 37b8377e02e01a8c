// Progress lines for a person watching a terminal.

#ifndef SRC_CLI_PROGRESS_PRINTER_H_
#define SRC_CLI_PROGRESS_PRINTER_H_

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string_view>

namespace cli {

// Writes "search-vocab: [  1.2 s] <text>" lines, the time counted from the
// printer's creation.
class ProgressPrinter {
 public:
  explicit ProgressPrinter(std::ostream& err);

  void line(std::string_view text);

  // "page 3: 300000 of 1000000 events, 52000 events/s, about 13 s left".
  void events(int64_t done, int64_t total);

  // "checked 40 of 120 keys", at most about once a second and at the end.
  void keys(size_t done, size_t total);

 private:
  double elapsed() const;

  std::ostream& err_;
  std::chrono::steady_clock::time_point start_;
  int64_t pages_ = 0;
  double last_keys_line_ = -1;
};

}  // namespace cli

#endif  // SRC_CLI_PROGRESS_PRINTER_H_
