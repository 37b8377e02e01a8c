// What a report page shows: sections of figures, bar charts and tables, as
// plain text and numbers; rendering decides how they look and escapes them.

#ifndef SRC_REPORT_PAGE_H_
#define SRC_REPORT_PAGE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace report {

// The most rows a table shows; its total is stated beside them.
inline constexpr size_t kMaxRows = 100;
// The most bars a chart shows.
inline constexpr size_t kMaxBars = 60;

// One figure: "events read" and "1,204,311".
struct Fact {
  std::string label = {};
  std::string value = {};
};

struct Bar {
  std::string label = {};
  double value = 0;
  // Shown at the bar's end; the value itself when empty.
  std::string value_text = {};
  // Drawn paler: left out by a filter, or past a limit.
  bool muted = false;
};

// Horizontal bars, one a row, scaled to the largest bar (or the limit).
struct Chart {
  std::string title = {};
  std::vector<Bar> bars = {};
  // Bar lengths by log10(1 + value), so that small bars stay visible.
  bool log_scale = false;
  // A line across the chart below bar `cut_after` (0 for above the first),
  // such as a score cut-off between histogram bins.
  std::optional<size_t> cut_after = {};
  std::string cut_label = {};
  // A line down the chart at this value, such as a size limit.
  std::optional<double> limit = {};
  std::string limit_label = {};
};

struct Table {
  std::string title = {};
  std::vector<std::string> columns = {};
  // At most kMaxRows are shown.
  std::vector<std::vector<std::string>> rows = {};
  // How many rows there are in all; `rows.size()` when smaller.
  size_t total = 0;
  // Said instead of the table when it has no row.
  std::string empty_text = "none";
};

struct Section {
  std::string title = {};
  std::string note = {};
  std::vector<Fact> facts = {};
  std::vector<Chart> charts = {};
  std::vector<Table> tables = {};
};

struct Page {
  std::string title = {};
  // The run: command, inputs, date.
  std::string subtitle = {};
  std::vector<Section> sections = {};
};

}  // namespace report

#endif  // SRC_REPORT_PAGE_H_
