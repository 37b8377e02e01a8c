// Replacing a file's whole content so that readers see the old or the new
// content, never a mix.

#ifndef SRC_BASE_REPLACE_FILE_H_
#define SRC_BASE_REPLACE_FILE_H_

#include <string>
#include <string_view>

namespace base {

// Replaces the content of `path` by `content`. A regular file (or a missing
// one) is written as a temporary file in the same directory, flushed to disk
// and renamed over `path`, so a failure never leaves a truncated file where
// the old one stood; a new file gets the usual permissions, an existing one
// keeps its own. Anything else (a device such as /dev/null, a FIFO) is
// written in place. A symbolic link is followed. Throws `std::runtime_error`
// naming `what` and `path` on any failure.
void replace_file(const std::string& path, std::string_view content,
                  const char* what);

}  // namespace base

#endif  // SRC_BASE_REPLACE_FILE_H_
