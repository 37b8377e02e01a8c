/*
 * Runs a test body in a forked child that has given up root, and brings the text of its exception
 * back through a pipe. The child switches user, runs the body through error_of and writes the
 * result; its exit status tells whether the switch and the write worked. The parent reads to the
 * end of the pipe, then reaps the child.
 */
#include "support/as_nobody.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>

namespace testsupport {
namespace {

constexpr int kNobody = 65534;

}  // namespace

bool can_become_nobody() { return ::geteuid() == 0; }

bool become_nobody() {
  if (!can_become_nobody()) return true;
  // The user ID goes last: once it is given up, the process may no longer change its groups.
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 &&
         ::setuid(kNobody) == 0;
}

std::string as_nobody(const std::function<void()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return "";
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (!become_nobody()) ::_exit(126);
    const std::string error = error_of(body);
    const bool sent = ::write(fds[1], error.data(), error.size()) ==
                      static_cast<ssize_t>(error.size());
    ::_exit(sent ? 0 : 125);
  }
  ::close(fds[1]);
  std::string error;
  char buf[4096];
  // Reading comes before waitpid, because a child with more text than the pipe holds would block
  // in write and never exit.
  for (ssize_t got; (got = ::read(fds[0], buf, sizeof buf)) > 0;) {
    error.append(buf, static_cast<size_t>(got));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the child running as nobody ended with status " << status;
  }
  return error;
}

std::string error_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace testsupport
