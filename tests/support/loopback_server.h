// An HTTP server on 127.0.0.1 whose handlers the test sets, for tests of
// the transport itself.

#ifndef TESTS_SUPPORT_LOOPBACK_SERVER_H_
#define TESTS_SUPPORT_LOOPBACK_SERVER_H_

#include <httplib.h>

#include <string>
#include <thread>

namespace testsupport {

class LoopbackServer {
 public:
  LoopbackServer() = default;
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer();

  // Set the handlers here, then call `start`.
  httplib::Server server;

  // Binds a free port and serves from a thread of its own.
  void start();

  // "http://127.0.0.1:PORT" + `path`.
  std::string url(const std::string& path) const;

 private:
  std::thread thread_;
  int port_ = 0;
};

}  // namespace testsupport

#endif  // TESTS_SUPPORT_LOOPBACK_SERVER_H_
