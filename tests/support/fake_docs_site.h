// A stand-in for the documentation site on 127.0.0.1, answering HEAD
// requests for article addresses with statuses and headers set by the test.

#ifndef TESTS_SUPPORT_FAKE_DOCS_SITE_H_
#define TESTS_SUPPORT_FAKE_DOCS_SITE_H_

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FakeDocsSite {
 public:
  struct Answer {
    int status = 200;
    std::string headers;  // raw header lines, each ending in "\r\n"
    bool drop = false;    // close the connection without answering
    int delay_ms = 0;     // wait this long before answering
  };

  FakeDocsSite();
  FakeDocsSite(const FakeDocsSite&) = delete;
  FakeDocsSite& operator=(const FakeDocsSite&) = delete;
  ~FakeDocsSite();

  // Answers by the query of the request ("p=5"); 200 for any other.
  void set(const std::string& query, Answer answer);
  // Answers requests for `query` with `answers` in turn, the last one for
  // every request after.
  void set(const std::string& query, std::vector<Answer> answers);

  // "http://127.0.0.1:PORT/halvane/v11/article?"
  std::string prefix() const;

  // The request targets received, in order.
  std::vector<std::string> targets() const;

 private:
  void serve();

  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<Answer>> answers_;
  std::vector<std::string> targets_;
};

}  // namespace testsupport

#endif  // TESTS_SUPPORT_FAKE_DOCS_SITE_H_
