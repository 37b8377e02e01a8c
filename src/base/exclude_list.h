// Reading an exclude list: the entries a run must never write, one a line.

#ifndef SRC_BASE_EXCLUDE_LIST_H_
#define SRC_BASE_EXCLUDE_LIST_H_

#include <functional>
#include <string>
#include <string_view>

namespace base {

// Reads the UTF-8 file `path` and hands each line that holds an entry to
// `entry`: lines are trimmed of white space at both ends, and blank lines
// and lines starting with '#' are skipped (see text_lines). `entry` returns
// "" when it takes the line, else what is wrong with it. Throws
// `std::runtime_error` naming the file when it is missing, unreadable or not
// UTF-8, and "exclude list 'PATH' line N: 'LINE' WRONG" for the first line
// refused.
void read_exclude_list(
    const std::string& path,
    const std::function<std::string(std::string_view line)>& entry);

}  // namespace base

#endif  // SRC_BASE_EXCLUDE_LIST_H_
