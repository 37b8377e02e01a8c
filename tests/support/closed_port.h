// A loopback port on which nothing listens, for refused-connection tests.

#ifndef TESTS_SUPPORT_CLOSED_PORT_H_
#define TESTS_SUPPORT_CLOSED_PORT_H_

namespace testsupport {

// Binds a free port on 127.0.0.1, closes it again and returns it.
int closed_port();

}  // namespace testsupport

#endif  // TESTS_SUPPORT_CLOSED_PORT_H_
