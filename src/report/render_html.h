// A report page as one self-contained HTML file: inline CSS and SVG, no
// script, nothing loaded from elsewhere.

#ifndef SRC_REPORT_RENDER_HTML_H_
#define SRC_REPORT_RENDER_HTML_H_

#include <string>

#include "report/page.h"

namespace report {

// The page as HTML. Every text of `page` is HTML-escaped; tables and charts
// are cut to kMaxRows and kMaxBars.
std::string render_html(const Page& page);

// Replaces the file at `path` by the page's HTML at once (see
// base::replace_file); throws std::runtime_error naming it as "report".
void write_html(const std::string& path, const Page& page);

}  // namespace report

#endif  // SRC_REPORT_RENDER_HTML_H_
