// Running a piece of a test as an ordinary user, so that file permissions
// hold even when the tests run as root.

#ifndef TESTS_SUPPORT_AS_NOBODY_H_
#define TESTS_SUPPORT_AS_NOBODY_H_

#include <functional>
#include <string>

namespace testsupport {

// Runs `body` in a child process as the user "nobody" (as the current user
// when that is not root) and returns the `what()` of the exception it threw,
// or "" when it threw none. Checks made inside `body` are lost with the
// child: check what it returns, or the files it left, afterwards. Fails the
// test when the child cannot switch users or ends abnormally.
std::string as_nobody(const std::function<void()>& body);

// Whether this process may switch to "nobody": only root may, and only then
// do file permissions bind the code under test. Tests of permissions skip
// themselves otherwise.
bool can_become_nobody();

// Switches this process to the user and group "nobody", with no
// supplementary groups; a process that is not root stays as it is. Returns
// false on failure. For a child process: there is no way back.
bool become_nobody();

// Runs `body` here and returns the `what()` of the exception it threw, or "".
std::string error_of(const std::function<void()>& body);

}  // namespace testsupport

#endif  // TESTS_SUPPORT_AS_NOBODY_H_
