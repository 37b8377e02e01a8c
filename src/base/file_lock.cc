#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <utility>

#include "base/ascii.h"
#include "base/same_file.h"

namespace base {
namespace {

// What was opened to lock: the lock file, or the file itself; nothing
// (fd -1) when neither can be.
struct LockTarget {
  int fd = -1;
  bool lock_file = false;
};

// Where the directory may not be written, a run rewrites the file in place
// rather than by rename, so its own inode serves; a file that neither
// exists nor can be created there will not be written, and the run's own
// check says why. A device or pipe is written in place and is no file of
// this tool's: no lock file goes beside it (not into /dev).
LockTarget open_target(const std::string& path, const std::string& lock,
                       LockUse use) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return {};
  // The umask decides who may write the lock file; a run of a user who may
  // not still locks it read-only (flock needs no more), without its pid.
  const int flags = use == LockUse::kWrite ? O_RDWR | O_CREAT : O_RDONLY;
  int fd = ::open(lock.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EACCES)
    fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) return {fd, true};
  const int error = errno;
  if (error != EACCES && error != EPERM && error != EROFS && error != ENOENT &&
      error != ENOTDIR) {
    throw std::runtime_error("cannot open lock file '" + lock + "' for " +
                             path + ": " + std::strerror(error));
  }
  return {::open(path.c_str(), O_RDONLY | O_CLOEXEC), false};
}

// The pid the holder wrote, as text; empty while it has not written it yet
// or when it locked the file itself.
std::string holder_pid(int fd) {
  char buf[32];
  const ssize_t got = ::pread(fd, buf, sizeof buf - 1, 0);
  std::string pid;
  for (ssize_t i = 0; i < got && is_ascii_digit(buf[i]); ++i) {
    pid += buf[i];
  }
  return pid;
}

std::string in_use(const std::string& path, const LockTarget& target) {
  const std::string pid = target.lock_file ? holder_pid(target.fd) : "";
  return path + " is in use by another run" +
         (pid.empty() ? std::string() : " (pid " + pid + ")");
}

// 0 once `flock(fd, operation)` succeeds, else its errno; a signal that
// cuts a wait short is no failure.
int lock_error(int fd, int operation) {
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Waits for the lock on `fd` until `limit`, if it has one: flock cannot
// time out, so it is asked again every tenth of a second.
int wait_for_lock(int fd, int kind, const WaitLimit& limit) {
  if (!limit.at) return lock_error(fd, kind);
  for (;;) {
    const int error = lock_error(fd, kind | LOCK_NB);
    if (error != EWOULDBLOCK) return error;
    const auto left = *limit.at - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return error;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        left, std::chrono::milliseconds(100)));
  }
}

void write_pid(int fd) {
  const std::string pid = std::to_string(::getpid()) + "\n";
  // The pid only helps the user find the other run; the lock holds anyway.
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t put =
        ::pwrite(fd, pid.data(), pid.size(), 0);
  }
}

}  // namespace

FileLock::FileLock(const std::string& path, bool wait, const std::string& hint,
                   const std::function<void(const std::string&)>& on_wait,
                   const WaitLimit& limit, LockUse use) {
  // Every name of the file, a link or another path, meets the same lock:
  // it lies beside the file the names lead to.
  std::error_code ignored;
  const std::string real =
      std::filesystem::weakly_canonical(path, ignored).string();
  const std::string lock = (real.empty() ? path : real) + ".lock";
  const LockTarget target = open_target(path, lock, use);
  fd_ = target.fd;
  if (fd_ < 0) return;
  const int kind = use == LockUse::kWrite ? LOCK_EX : LOCK_SH;
  int error = lock_error(fd_, kind | LOCK_NB);
  if (error == EWOULDBLOCK) {
    const std::string message = in_use(path, target);
    if (!wait) {
      ::close(fd_);
      throw std::runtime_error(message + hint);
    }
    if (on_wait) on_wait(message + "; waiting for it to end");
    error = wait_for_lock(fd_, kind, limit);
    if (error == EWOULDBLOCK) {
      ::close(fd_);
      throw std::runtime_error(message + " still at the run's deadline (" +
                               limit.origin + "); nothing was done");
    }
  }
  if (error != 0) {
    ::close(fd_);
    throw std::runtime_error("cannot lock '" + lock +
                             "': " + std::strerror(error));
  }
  if (target.lock_file && use == LockUse::kWrite) write_pid(fd_);
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

// Closing the last descriptor releases the lock.
FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<FileLock> lock_files(
    std::vector<std::string> paths, bool wait, const std::string& hint,
    const std::function<void(const std::string&)>& on_wait,
    const WaitLimit& limit, LockUse use) {
  const auto order = [](const std::string& path) {
    std::error_code ignored;
    return std::filesystem::weakly_canonical(path, ignored).string();
  };
  std::sort(paths.begin(), paths.end(),
            [&](const std::string& a, const std::string& b) {
              return order(a) < order(b);
            });
  std::vector<FileLock> locks;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i > 0 && same_file(paths[i - 1], paths[i])) continue;
    locks.emplace_back(paths[i], wait, hint, on_wait, limit, use);
  }
  return locks;
}

}  // namespace base
