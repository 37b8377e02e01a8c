#include "base/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "base/append_file.h"

namespace base {
namespace {

[[noreturn]] void fail(const char* what, const std::string& path,
                       const std::string& why) {
  throw std::runtime_error(std::string("cannot write ") + what + " '" + path +
                           "': " + why);
}

void write_all(int fd, std::string_view content, const char* what,
               const std::string& path) {
  if (const int err = base::write_all(fd, content)) {
    fail(what, path, std::strerror(err));
  }
}

mode_t default_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void replace_file(const std::string& path, std::string_view content,
                  const char* what) {
  std::error_code ec;
  std::filesystem::path target = path;
  if (std::filesystem::is_symlink(target, ec)) {
    target = std::filesystem::weakly_canonical(target, ec);
    if (ec) fail(what, path, ec.message());
  }
  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) fail(what, path, "it is a directory");
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) fail(what, path, std::strerror(errno));
    try {
      write_all(fd, content, what, path);
    } catch (...) {
      ::close(fd);
      throw;
    }
    if (::close(fd) != 0) fail(what, path, std::strerror(errno));
    return;
  }

  std::string tmp_name = target.string() + ".tmp-XXXXXX";
  std::vector<char> tmp(tmp_name.begin(), tmp_name.end());
  tmp.push_back('\0');
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) fail(what, path, std::strerror(errno));
  tmp_name = tmp.data();
  try {
    write_all(fd, content, what, path);
    if (::fchmod(fd, exists ? (st.st_mode & 07777) : default_mode()) != 0 ||
        ::fsync(fd) != 0) {
      fail(what, path, std::strerror(errno));
    }
  } catch (...) {
    ::close(fd);
    ::unlink(tmp_name.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    const int saved = errno;
    ::unlink(tmp_name.c_str());
    fail(what, path, std::strerror(saved));
  }
  if (::rename(tmp_name.c_str(), target.c_str()) != 0) {
    const int saved = errno;
    ::unlink(tmp_name.c_str());
    fail(what, path, std::strerror(saved));
  }
}

}  // namespace base
