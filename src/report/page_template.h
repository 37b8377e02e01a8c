// The Mustache template of a report page.

#ifndef SRC_REPORT_PAGE_TEMPLATE_H_
#define SRC_REPORT_PAGE_TEMPLATE_H_

namespace report {

// Renders the data `render_html` builds. Only {{name}} tags (escaped) are
// used: no text reaches the page unescaped.
extern const char* const kPageTemplate;

}  // namespace report

#endif  // SRC_REPORT_PAGE_TEMPLATE_H_
