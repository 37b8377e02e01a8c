// Unicode lower-casing.

#ifndef SRC_BASE_LOWER_CASE_H_
#define SRC_BASE_LOWER_CASE_H_

#include <string>
#include <string_view>

namespace base {

// Replaces `*text` (UTF-8) by its Unicode lower-case form by the default full
// mapping, with no locale ("İ" gives "i̇", a final "Σ" gives "ς"). Pure ASCII
// takes a fast path.
void lower_case(std::string* text);

// `text` lower-cased as above.
std::string to_lower(std::string_view text);

}  // namespace base

#endif  // SRC_BASE_LOWER_CASE_H_
