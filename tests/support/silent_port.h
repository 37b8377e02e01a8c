// A loopback port where connections are set up but no answer ever comes,
// as with a server that hangs.

#ifndef TESTS_SUPPORT_SILENT_PORT_H_
#define TESTS_SUPPORT_SILENT_PORT_H_

namespace testsupport {

// Listens on a free port of 127.0.0.1 and never accepts: the kernel
// completes each connection and keeps what the client sends, and nothing
// reads it or answers.
class SilentPort {
 public:
  SilentPort();
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  ~SilentPort();

  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace testsupport

#endif  // TESTS_SUPPORT_SILENT_PORT_H_
