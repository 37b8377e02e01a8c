#include "support/loopback_server.h"

namespace testsupport {

LoopbackServer::~LoopbackServer() {
  if (!thread_.joinable()) return;
  server.stop();
  thread_.join();
}

void LoopbackServer::start() {
  port_ = server.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server.listen_after_bind(); });
  // stop() only reaches a server that is already listening.
  while (!server.is_running()) std::this_thread::yield();
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace testsupport
