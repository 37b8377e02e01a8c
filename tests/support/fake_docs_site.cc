/*
 * Serves preset answers over loopback HTTP from one background thread. The constructor opens the
 * socket and starts serve(), which handles one connection at a time: it records the request
 * target, looks up the answer by the text after '?', and replies or just closes. The test's thread
 * calls set() and targets() meanwhile, so mutex_ guards the answers and the recorded targets. The
 * destructor ends the loop and joins the thread.
 */
#include "support/fake_docs_site.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace testsupport {

// A raw socket server rather than an HTTP library: the tests need answers
// no well-behaved server gives, such as a dropped connection.
FakeDocsSite::FakeDocsSite() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so bind picks a free one, which getsockname then writes back into addr.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) !=
          0 ||
      ::listen(listen_fd_, 16) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) !=
          0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

FakeDocsSite::~FakeDocsSite() {
  // Set before the shutdown, which wakes a blocked accept: the loop then finds the flag when it
  // tests its condition again.
  stopping_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  ::close(listen_fd_);
  thread_.join();
}

void FakeDocsSite::set(const std::string& query, Answer answer) {
  set(query, std::vector<Answer>{std::move(answer)});
}

void FakeDocsSite::set(const std::string& query, std::vector<Answer> answers) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_[query] = std::move(answers);
}

std::string FakeDocsSite::prefix() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/halvane/v11/article?";
}

std::vector<std::string> FakeDocsSite::targets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return targets_;
}

void FakeDocsSite::serve() {
  while (!stopping_) {
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    std::string request;
    char buf[4096];
    // A request may arrive in pieces, so reading goes on to the blank line that ends the headers,
    // or until the client closes.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::read(fd, buf, sizeof buf);
      if (got <= 0) break;
      request.append(buf, static_cast<size_t>(got));
    }
    const size_t sp1 = request.find(' ');
    // For "GET /x?q=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
    // "/x?q=1" and the query "q=1".
    const size_t sp2 = request.find(' ', sp1 + 1);
    const std::string target = request.substr(sp1 + 1, sp2 - sp1 - 1);
    const size_t q = target.find('?');
    const std::string query =
        q == std::string::npos ? "" : target.substr(q + 1);
    Answer answer;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      targets_.push_back(target);
      // A query with no answers set gets the default Answer.
      if (const auto it = answers_.find(query);
          it != answers_.end() && !it->second.empty()) {
        std::vector<Answer>& turns = it->second;
        answer = turns.front();
        // The last answer is kept and repeats: A, B gives A, B, B and so on.
        if (turns.size() > 1) turns.erase(turns.begin());
      }
    }
    // Sleeps with the lock released, so a slow answer doesn't hold up set() or targets().
    std::this_thread::sleep_for(std::chrono::milliseconds(answer.delay_ms));
    if (!answer.drop) {
      const std::string response = "HTTP/1.1 " + std::to_string(answer.status) +
                                   " Status\r\n" + answer.headers +
                                   "Content-Length: 0\r\nConnection: "
                                   "close\r\n\r\n";
      [[maybe_unused]] const ssize_t put =
          ::write(fd, response.data(), response.size());
    }
    ::close(fd);
  }
}

}  // namespace testsupport
