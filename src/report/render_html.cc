#include "report/render_html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <kainjow/mustache.hpp>
#include <stdexcept>

#include "base/replace_file.h"
#include "base/thousands.h"
#include "base/utf8.h"
#include "base/visible_text.h"
#include "report/page_template.h"

namespace report {
namespace {

using kainjow::mustache::data;
using kainjow::mustache::mustache;

// Chart geometry, in pixels.
constexpr int kChartWidth = 760;
constexpr int kLabelRight = 230;  // labels end here
constexpr int kBarLeft = 238;
constexpr int kBarSpan = 430;  // the longest bar
constexpr int kRowHeight = 20;
constexpr int kBarHeight = 14;
constexpr int kTopSpace = 20;  // room for a limit's label
constexpr size_t kLabelChars = 34;

// Text as valid UTF-8, so that a stray byte of an event cannot break the
// page, with what reorders text written out ("\u{202e}") as on the
// terminal, so that a search term cannot show "gnp.exe" as "exe.png"; the
// template escapes it.
data text(std::string_view s) {
  std::string out;
  for (size_t at = 0; at < s.size();) {
    const base::Utf8Char c = base::decode_utf8_or_fffd(s, at);
    const std::string_view bytes = s.substr(at, static_cast<size_t>(c.len));
    if (base::reorders_text(c.cp)) {
      base::append_written_out(c.cp, &out);
    } else {
      base::append_utf8_or_fffd(bytes, &out);
    }
    at += static_cast<size_t>(c.len);
  }
  return data(out);
}

// A chart label cut to kLabelChars characters.
data label_text(std::string_view s) {
  size_t chars = 0;
  size_t end = 0;
  while (end < s.size() && chars < kLabelChars) {
    end += std::max<size_t>(1, base::char_len_at(s, end));
    ++chars;
  }
  if (end >= s.size()) return text(s);
  return text(std::string(s.substr(0, std::min(end, s.size()))) + "…");
}

std::string pixels(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", x);
  return buf;
}

std::string number(double v) {
  if (v >= 0 && v < 1e15 && v == std::floor(v)) {
    return base::group_thousands(static_cast<uint64_t>(v));
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

struct Scale {
  bool log;
  double top;
  double length(double v) const {
    if (top <= 0 || v <= 0) return 0;
    const double f = log ? std::log10(1 + v) / std::log10(1 + top) : v / top;
    return std::min(1.0, f) * kBarSpan;
  }
};

data bar_data(const Bar& bar, size_t row, const Scale& scale) {
  const double y = kTopSpace + static_cast<double>(row) * kRowHeight;
  const double w = scale.length(bar.value);
  data d;
  d.set("label", label_text(bar.label));
  d.set("label_x", std::to_string(kLabelRight));
  d.set("text_y", pixels(y + kBarHeight - 3));
  d.set("bar_class", bar.muted ? "muted" : "bar");
  d.set("bar_x", std::to_string(kBarLeft));
  d.set("bar_y", pixels(y));
  d.set("bar_w", pixels(w));
  d.set("bar_h", std::to_string(kBarHeight));
  d.set("value_x", pixels(kBarLeft + w + 6));
  d.set("value_text",
        text(bar.value_text.empty() ? number(bar.value) : bar.value_text));
  return d;
}

// The cut line and the limit line of `chart`, whose bars take `rows` rows.
void rule_data(const Chart& chart, size_t rows, const Scale& scale, data* d) {
  const double bottom = kTopSpace + static_cast<double>(rows) * kRowHeight;
  d->set("has_cut", chart.cut_after.has_value());
  if (chart.cut_after) {
    const size_t at = std::min(*chart.cut_after, rows);
    const double y = kTopSpace + static_cast<double>(at) * kRowHeight - 3;
    d->set("cut_x1", std::to_string(kLabelRight - 150));
    d->set("cut_x2", std::to_string(kChartWidth - 4));
    d->set("cut_y", pixels(y));
    d->set("cut_text_y", pixels(y - 3));
    d->set("cut_label", text(chart.cut_label));
  }
  d->set("has_limit", chart.limit.has_value());
  if (chart.limit) {
    d->set("limit_x", pixels(kBarLeft + scale.length(*chart.limit)));
    d->set("limit_y1", std::to_string(kTopSpace - 4));
    d->set("limit_y2", pixels(bottom));
    d->set("limit_label", text(chart.limit_label));
  }
}

data chart_data(const Chart& chart) {
  const size_t rows = std::min(chart.bars.size(), kMaxBars);
  double top = chart.limit.value_or(0);
  for (size_t i = 0; i < rows; ++i) top = std::max(top, chart.bars[i].value);
  const Scale scale{chart.log_scale, top};
  data bars(data::type::list);
  for (size_t i = 0; i < rows; ++i) {
    bars.push_back(bar_data(chart.bars[i], i, scale));
  }
  data d;
  d.set("chart_title", text(chart.title));
  d.set("width", std::to_string(kChartWidth));
  d.set("height",
        std::to_string(kTopSpace + static_cast<int>(rows) * kRowHeight + 6));
  d.set("bars", bars);
  rule_data(chart, rows, scale, &d);
  return d;
}

data text_list(const std::vector<std::string>& texts, size_t cap) {
  data list(data::type::list);
  for (size_t i = 0; i < std::min(texts.size(), cap); ++i) {
    list.push_back(text(texts[i]));
  }
  return list;
}

data table_data(const Table& table) {
  const size_t shown = std::min(table.rows.size(), kMaxRows);
  const size_t total = std::max(table.total, table.rows.size());
  data rows(data::type::list);
  for (size_t i = 0; i < shown; ++i) {
    data row;
    row.set("cells", text_list(table.rows[i], table.columns.size()));
    rows.push_back(row);
  }
  data d;
  d.set("table_title", text(table.title));
  d.set("shown", shown == total
                     ? "(" + base::group_thousands(total) + ")"
                     : "(the first " + base::group_thousands(shown) + " of " +
                           base::group_thousands(total) + ")");
  d.set("columns", text_list(table.columns, table.columns.size()));
  d.set("rows", rows);
  d.set("has_rows", shown > 0);
  d.set("empty_text", text(table.empty_text));
  return d;
}

data section_data(const Section& section) {
  data facts(data::type::list);
  for (const Fact& f : section.facts) {
    data fact;
    fact.set("label", text(f.label));
    fact.set("value", text(f.value));
    facts.push_back(fact);
  }
  data charts(data::type::list);
  for (const Chart& c : section.charts) charts.push_back(chart_data(c));
  data tables(data::type::list);
  for (const Table& t : section.tables) tables.push_back(table_data(t));
  data d;
  d.set("section_title", text(section.title));
  d.set("has_note", !section.note.empty());
  d.set("note", text(section.note));
  d.set("has_facts", !section.facts.empty());
  d.set("facts", facts);
  d.set("charts", charts);
  d.set("tables", tables);
  return d;
}

}  // namespace

std::string render_html(const Page& page) {
  data sections(data::type::list);
  for (const Section& s : page.sections) sections.push_back(section_data(s));
  data d;
  d.set("title", text(page.title));
  d.set("subtitle", text(page.subtitle));
  d.set("sections", sections);
  mustache tmpl(kPageTemplate);
  if (!tmpl.is_valid()) {
    throw std::logic_error("report template: " + tmpl.error_message());
  }
  return tmpl.render(d);
}

void write_html(const std::string& path, const Page& page) {
  base::replace_file(path, render_html(page), "report");
}

}  // namespace report
