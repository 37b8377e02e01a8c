#include "report/page_template.h"

namespace report {

// Compiled in rather than read from the language data: a report is written
// at the end of a long run, and a template gone missing then would fail it
// after the work is done.
const char* const kPageTemplate = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{{title}}</title>
<style>
body { font: 14px/1.45 system-ui, sans-serif; color: #1d2430; background: #f6f7f9; margin: 0; }
main { max-width: 980px; margin: 0 auto; padding: 24px; }
h1 { font-size: 22px; margin: 0 0 4px; }
.run { color: #5b6472; margin: 0 0 20px; word-break: break-all; }
section { background: #fff; border: 1px solid #dde1e7; border-radius: 6px; padding: 16px 20px; margin: 0 0 18px; }
h2 { font-size: 17px; margin: 0 0 10px; }
.note { color: #5b6472; margin: 0 0 10px; }
.facts { display: flex; flex-wrap: wrap; gap: 10px; margin: 0 0 12px; }
.facts div { border: 1px solid #e4e7ec; border-radius: 4px; padding: 6px 12px; min-width: 120px; }
.facts dt { color: #5b6472; font-size: 12px; }
.facts dd { margin: 0; font-size: 18px; font-variant-numeric: tabular-nums; }
figure { margin: 12px 0; }
figcaption { font-weight: 600; margin: 0 0 4px; }
svg text { font: 12px system-ui, sans-serif; fill: #1d2430; }
svg .bar { fill: #3b6fd8; }
svg .muted { fill: #b9c3d6; }
svg .rule { stroke: #c0392b; stroke-width: 1.5; stroke-dasharray: 4 3; }
svg text.rule-label { fill: #c0392b; }
table { border-collapse: collapse; margin: 12px 0; width: 100%; }
caption { text-align: left; font-weight: 600; padding: 0 0 4px; }
caption span { font-weight: 400; color: #5b6472; }
th, td { border-bottom: 1px solid #e4e7ec; padding: 3px 8px; text-align: left; font-variant-numeric: tabular-nums; word-break: break-word; }
th { background: #f0f2f5; }
.empty { color: #5b6472; font-style: italic; }
</style>
</head>
<body>
<main>
<h1>{{title}}</h1>
<p class="run">{{subtitle}}</p>
{{#sections}}
<section>
<h2>{{section_title}}</h2>
{{#has_note}}<p class="note">{{note}}</p>{{/has_note}}
{{#has_facts}}<dl class="facts">
{{#facts}}<div><dt>{{label}}</dt><dd>{{value}}</dd></div>
{{/facts}}</dl>{{/has_facts}}
{{#charts}}
<figure>
<figcaption>{{chart_title}}</figcaption>
<svg width="{{width}}" height="{{height}}" viewBox="0 0 {{width}} {{height}}" role="img" aria-label="{{chart_title}}">
{{#bars}}<text x="{{label_x}}" y="{{text_y}}" text-anchor="end">{{label}}</text><rect class="{{bar_class}}" x="{{bar_x}}" y="{{bar_y}}" width="{{bar_w}}" height="{{bar_h}}"></rect><text x="{{value_x}}" y="{{text_y}}">{{value_text}}</text>
{{/bars}}
{{#has_cut}}<line class="rule" x1="{{cut_x1}}" y1="{{cut_y}}" x2="{{cut_x2}}" y2="{{cut_y}}"></line><text class="rule-label" x="{{cut_x2}}" y="{{cut_text_y}}" text-anchor="end">{{cut_label}}</text>{{/has_cut}}
{{#has_limit}}<line class="rule" x1="{{limit_x}}" y1="{{limit_y1}}" x2="{{limit_x}}" y2="{{limit_y2}}"></line><text class="rule-label" x="{{limit_x}}" y="12" text-anchor="middle">{{limit_label}}</text>{{/has_limit}}
</svg>
</figure>
{{/charts}}
{{#tables}}
{{#has_rows}}<table>
<caption>{{table_title}} <span>{{shown}}</span></caption>
<thead><tr>{{#columns}}<th>{{.}}</th>{{/columns}}</tr></thead>
<tbody>
{{#rows}}<tr>{{#cells}}<td>{{.}}</td>{{/cells}}</tr>
{{/rows}}</tbody>
</table>{{/has_rows}}
{{^has_rows}}<p><strong>{{table_title}}</strong>: <span class="empty">{{empty_text}}</span></p>{{/has_rows}}
{{/tables}}
</section>
{{/sections}}
</main>
</body>
</html>
)";

}  // namespace report
