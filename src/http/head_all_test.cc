#include "http/head_all.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "support/closed_port.h"
#include "support/loopback_server.h"
#include "support/silent_port.h"

namespace http {
namespace {

using testsupport::LoopbackServer;

TEST(HeadAll, GivesTheAnswersInTheOrderAskedOverKeptConnections) {
  LoopbackServer site;
  std::mutex mutex;
  std::set<int> client_ports;
  site.server.set_keep_alive_max_count(1000);
  // Later keys answer sooner, so answers come back out of order.
  site.server.Get(
      "/k/(\\d+)", [&](const httplib::Request& req, httplib::Response& res) {
        const int k = std::stoi(req.matches[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * (40 - k)));
        {
          std::lock_guard<std::mutex> lock(mutex);
          client_ports.insert(req.remote_port);
        }
        res.status = k % 2 == 0 ? 200 : 301;
        res.set_header("Location", "/k/" + std::to_string(k + 100));
      });
  site.start();
  std::vector<std::string> uris;
  for (int k = 0; k < 40; ++k)
    uris.push_back(site.url("/k/" + std::to_string(k)));
  std::vector<size_t> answered;
  const std::vector<Response> answers =
      head_all(uris, 4, Options(), [&](size_t n) { answered.push_back(n); });
  ASSERT_EQ(40u, answers.size());
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ("", answers[k].error);
    EXPECT_EQ(k % 2 == 0 ? 200 : 301, answers[k].status);
    ASSERT_NE(nullptr, answers[k].header("location"));
    EXPECT_EQ("/k/" + std::to_string(k + 100), *answers[k].header("location"));
    EXPECT_EQ(static_cast<size_t>(k + 1), answered[k]);
  }
  EXPECT_LE(client_ports.size(), 4u) << "one connection per job at most";
  EXPECT_TRUE(head_all({}, 4, Options()).empty());
}

TEST(HeadAll, GivesEachFailedRequestItsOwnError) {
  LoopbackServer site;
  site.server.Get("/ok", [](const httplib::Request&, httplib::Response&) {});
  site.start();
  testsupport::SilentPort silent;
  Options options;
  options.stall_timeout_s = 1;
  const std::vector<Response> answers = head_all(
      {site.url("/ok"),
       "http://127.0.0.1:" + std::to_string(testsupport::closed_port()) + "/",
       "http://127.0.0.1:" + std::to_string(silent.port()) + "/",
       site.url("/ok")},
      2, options);
  ASSERT_EQ(4u, answers.size());
  EXPECT_EQ(200, answers[0].status);
  EXPECT_NE("", answers[1].error);
  EXPECT_NE("", answers[2].error);
  EXPECT_EQ(200, answers[3].status);
}

// An outage costs the failures in a row it takes to see it, not a time-out
// per URI; one answer in between starts the count again. Past the deadline
// nothing more is sent.
TEST(HeadAll, StopsAskingAfterFailuresInARowOrAtTheDeadline) {
  LoopbackServer site;
  site.server.Get("/ok", [](const httplib::Request&, httplib::Response&) {});
  site.start();
  const std::string down =
      "http://127.0.0.1:" + std::to_string(testsupport::closed_port()) + "/";
  const auto unsent = [](const std::vector<Response>& answers) {
    return std::count_if(answers.begin(), answers.end(),
                         [](const Response& r) { return r.unsent; });
  };

  const std::vector<Response> outage =
      head_all(std::vector<std::string>(100, down), 2, Options());
  ASSERT_EQ(100u, outage.size());
  EXPECT_GE(unsent(outage), 100 - 22);
  EXPECT_LE(unsent(outage), 100 - 20);
  EXPECT_EQ("not asked: 20 requests in a row got no answer",
            outage.back().error);

  std::vector<std::string> flaky;
  for (int i = 0; i < 60; ++i) {
    flaky.push_back(i % 20 == 19 ? site.url("/ok") : down);
  }
  const std::vector<Response> answers = head_all(flaky, 1, Options());
  EXPECT_EQ(0, unsent(answers));
  EXPECT_EQ(200, answers[39].status);

  Options late;
  late.deadline = Deadline{std::chrono::steady_clock::now(), "--max-time 1"};
  const std::vector<Response> none = head_all({site.url("/ok"), down}, 2, late);
  for (const Response& r : none) {
    EXPECT_TRUE(r.unsent && r.deadline_passed);
    EXPECT_EQ("the run's deadline passed (--max-time 1)", r.error);
  }
}

// Serves each path's answers in turn, the last one for every request after,
// and counts the requests per path.
class TurnSite {
 public:
  struct Turn {
    int status;
    std::string retry_after;  // "" for none
  };

  explicit TurnSite(std::map<std::string, std::vector<Turn>> turns)
      : turns_(std::move(turns)) {
    site_.server.Get(
        "/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
          std::lock_guard<std::mutex> lock(mutex_);
          const std::string path = req.matches[1];
          std::vector<Turn>& left = turns_.at(path);
          res.status = left.front().status;
          if (!left.front().retry_after.empty()) {
            res.set_header("Retry-After", left.front().retry_after);
          }
          if (left.size() > 1) left.erase(left.begin());
          ++asked_[path];
        });
    site_.start();
  }

  std::string url(const std::string& path) const {
    return site_.url("/" + path);
  }
  int asked(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_[path];
  }

 private:
  LoopbackServer site_;
  std::mutex mutex_;
  std::map<std::string, std::vector<Turn>> turns_;
  std::map<std::string, int> asked_;
};

TEST(HeadAll, AsksAgainAfterRetryAfterWithinItsBounds) {
  const struct {
    std::string path;
    std::vector<TurnSite::Turn> turns;
    long status;
    int asked;
  } cases[] = {
      {"429-then-ok", {{429, "0"}, {200, ""}}, 200, 2},
      {"503-wait-1-then-ok", {{503, "1"}, {200, ""}}, 200, 2},
      {"503-three-times", {{503, "0"}}, 503, 4},
      {"429-too-long", {{429, "61"}, {200, ""}}, 429, 1},
      {"503-no-retry-after", {{503, ""}, {200, ""}}, 503, 1},
      {"500-with-retry-after", {{500, "0"}, {200, ""}}, 500, 1},
      {"429-with-a-date",
       {{429, "Wed, 21 Oct 2015 07:28:00 GMT"}, {200, ""}},
       429,
       1},
      {"429-negative", {{429, "-1"}, {200, ""}}, 429, 1},
  };
  std::map<std::string, std::vector<TurnSite::Turn>> turns;
  for (const auto& c : cases) turns[c.path] = c.turns;
  TurnSite site(turns);
  std::vector<std::string> uris;
  for (const auto& c : cases) uris.push_back(site.url(c.path));
  const std::vector<Response> answers = head_all(uris, 8, Options());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].path);
    EXPECT_EQ(cases[i].status, answers[i].status);
    EXPECT_EQ(cases[i].asked, site.asked(cases[i].path));
  }
}

TEST(HeadAll, NeverWaitsMoreThanTheBudgetForOneUri) {
  TurnSite site({{"busy", {{503, "1"}}}, {"zero", {{429, "0"}}}});
  const std::vector<Response> answers =
      head_all({site.url("busy"), site.url("zero")}, 1, Options(), nullptr,
               RetryAfter{.max_retries = 5, .max_wait_s = 2});
  EXPECT_EQ(503, answers[0].status);
  EXPECT_EQ(3, site.asked("busy")) << "two waits of 1 s fill the budget";
  EXPECT_EQ(429, answers[1].status);
  EXPECT_EQ(6, site.asked("zero")) << "waits of 0 s cost no budget";
}

// A wait that would end after the run's deadline is not waited: the answer
// that asked for it is final at once. One that ends before it is waited.
TEST(HeadAll, TakesAnAnswerAsFinalWhenItsWaitOutlastsTheDeadline) {
  TurnSite site(
      {{"later", {{503, "10"}, {200, ""}}}, {"soon", {{503, "1"}, {200, ""}}}});
  const auto start = std::chrono::steady_clock::now();
  Options options;
  options.deadline = Deadline{start + std::chrono::seconds(3), "--max-time 3"};
  const std::vector<Response> answers =
      head_all({site.url("later"), site.url("soon")}, 2, options);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ("", answers[0].error);
  EXPECT_EQ(503, answers[0].status);
  EXPECT_EQ(1, site.asked("later"));
  EXPECT_EQ(200, answers[1].status);
  EXPECT_EQ(2, site.asked("soon"));
  // The one wait of a second, not the deadline: nothing waited for "later".
  EXPECT_LT(took, std::chrono::milliseconds(2500));
}

}  // namespace
}  // namespace http
