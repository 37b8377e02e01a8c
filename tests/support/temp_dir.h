// Test helpers for real files in a private temporary directory.

#ifndef TESTS_SUPPORT_TEMP_DIR_H_
#define TESTS_SUPPORT_TEMP_DIR_H_

#include <filesystem>
#include <string>

namespace testsupport {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object is destroyed.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }
  // `path() / name` as a string.
  std::string file(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Writes `content` to `path`, replacing the file.
void write_file(const std::filesystem::path& path, const std::string& content);

// The content of `path`; fails the test (and returns "") when it is missing.
std::string read_file(const std::filesystem::path& path);

}  // namespace testsupport

#endif  // TESTS_SUPPORT_TEMP_DIR_H_
