// Whether two paths name one file.

#ifndef SRC_BASE_SAME_FILE_H_
#define SRC_BASE_SAME_FILE_H_

#include <string>

namespace base {

// True when `a` and `b` name one file: for two files that exist, the same
// device and inode, so that hard and symbolic links count; for two paths
// that do not exist yet, the same name in the same directory once links
// and "." and ".." are resolved ("./p.txt" and "p.txt"). A path that exists
// and one that does not name different files.
bool same_file(const std::string& a, const std::string& b);

}  // namespace base

#endif  // SRC_BASE_SAME_FILE_H_
