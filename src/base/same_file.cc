#include "base/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace base {
namespace {

namespace fs = std::filesystem;

// The file a path would create: its directory resolved, its name kept.
fs::path would_create(const std::string& path) {
  std::error_code ec;
  const fs::path whole = fs::absolute(path, ec);
  if (ec) return path;
  const fs::path dir = fs::weakly_canonical(whole.parent_path(), ec);
  return (ec ? whole.parent_path() : dir) / whole.filename();
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  const bool a_exists = ::stat(a.c_str(), &sa) == 0;
  const bool b_exists = ::stat(b.c_str(), &sb) == 0;
  if (a_exists && b_exists) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  return !a_exists && !b_exists && would_create(a) == would_create(b);
}

}  // namespace base
