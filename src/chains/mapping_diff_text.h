// A mapping diff as lines for a person and as JSON for a program.

#ifndef SRC_CHAINS_MAPPING_DIFF_TEXT_H_
#define SRC_CHAINS_MAPPING_DIFF_TEXT_H_

#include <string>

#include "chains/mapping_diff.h"

namespace chains {

// Per changed article its key on a line of its own, then a line for each
// term, indented two spaces: "+ BAND: TERM" added, "- BAND: TERM" removed,
// "~ FROM -> TO: TERM" moved. Keys and terms are shown whole, with nothing
// that could move the cursor or reorder the line (see base::visible_text).
std::string diff_lines(const MappingDiff& diff);

// "2 articles changed: 3 terms added, 1 removed, 0 moved", no line end.
std::string diff_summary(const MappingDiff& diff);

// One line of JSON, no line end: {"articles": [{"article": KEY, "added":
// [{"band": B, "term": T}, ...], "removed": [...], "moved": [{"term": T,
// "from": B, "to": B}, ...]}, ...], "added": N, "removed": N, "moved": N},
// every array present also when empty, pure ASCII.
std::string diff_json(const MappingDiff& diff);

}  // namespace chains

#endif  // SRC_CHAINS_MAPPING_DIFF_TEXT_H_
