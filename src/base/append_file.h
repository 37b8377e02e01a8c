// A file opened for appending.

#ifndef SRC_BASE_APPEND_FILE_H_
#define SRC_BASE_APPEND_FILE_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// A file open for appending, created when missing. Closing is explicit so
// that its failure is reported; the destructor only cleans up after an
// earlier error. Every failure throws `std::runtime_error` naming what the
// file is for (`what`, such as "phrase list"), its path and the reason.
class AppendFile {
 public:
  AppendFile(const std::string& path, const char* what);
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  void append(std::string_view text);
  void close();

  // Cuts the file back to the length it had when opened, open or closed,
  // so that a run that fails later leaves it as it was. Only when the file
  // holds nothing but what this object appended since: lines another
  // process appended meanwhile are not cut away. Returns "" when done, else
  // why not.
  std::string cut_back() const;

 private:
  [[noreturn]] void fail(const char* action, int err) const;

  std::string path_;
  const char* what_;
  int fd_;
  off_t start_size_ = 0;
  uint64_t appended_ = 0;  // bytes written, a failed append's included
};

// Throws the `std::runtime_error` that opening `path` as an AppendFile
// would ("cannot open WHAT 'PATH': reason") when it clearly could not be: a
// file the process may not write, a directory, or a missing file in a
// directory it may not write. Creates and changes nothing, so a run that
// only looks can tell what a real one would meet.
void check_appendable(const std::string& path, const char* what);

// Writes all of `text` to the descriptor `fd`, going on after short writes
// and interruptions; adds the bytes written to `*written`, if given. Returns
// 0, or the errno of the failure.
int write_all(int fd, std::string_view text, uint64_t* written = nullptr);

}  // namespace base

#endif  // SRC_BASE_APPEND_FILE_H_
