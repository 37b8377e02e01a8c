// The query client's requests through real HTTP on 127.0.0.1.

#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "search/core.h"
#include "search/json_answer.h"
#include "support/closed_port.h"

namespace search {
namespace {

// A server on 127.0.0.1 that plays a Solr core under a few paths and
// records the raw query string of the last request.
class LoopbackServer {
 public:
  // The port is bound on the constructing thread, so url() is usable as soon as the constructor
  // ends; the blocking accept loop then runs on thread_. The paths are registered before listening
  // starts.
  LoopbackServer() {
    server_.Get("/ok/select", [this](const httplib::Request& req,
                                     httplib::Response& res) {
      // Only this path records its target, on a server thread and before the answer goes out, so a
      // test reads it after its request has returned. A request to /moved/select shows up here in
      // its redirected form.
      last_target_ = req.target;
      // The members stand out of alphabetical order, so a tree that sorted its keys would turn
      // "ba" into "ab".
      res.set_content(R"({"response":{"numFound":2,"docs":[{"b":1,"a":2}]}})",
                      "application/json");
    });
    // As many documents {"n":i} as "rows" asks for; for rows below zero,
    // as many bytes that are not JSON.
    server_.Get("/sized/select", [](const httplib::Request& req,
                                    httplib::Response& res) {
      const int rows = std::stoi(req.get_param_value("rows"));
      if (rows < 0) {
        // For rows=-5 the body is "[[[[[": arrays that are opened and never closed, so parsing has
        // to fail.
        res.set_content(std::string(-rows, '['), "text/plain");
        return;
      }
      std::string docs;
      for (int i = 0; i < rows; ++i) {
        // For rows=2 this builds {"n":0},{"n":1}; the comma goes before each document but the
        // first, and rows=0 leaves an empty list.
        docs += (i ? ",{\"n\":" : "{\"n\":") + std::to_string(i) + "}";
      }
      res.set_content(R"({"response":{"numFound":)" + std::to_string(rows) +
                          R"(,"docs":[)" + docs + "]}}",
                      "application/json");
    });
    server_.Get("/missing/select",
                [](const httplib::Request&, httplib::Response& res) {
                  res.status = 404;
                  res.set_content("{}", "application/json");
                });
    // Solr's answer to a query it cannot run, such as a sort on an unknown
    // field: JSON that parses, but no result.
    server_.Get(
        "/bad/select", [](const httplib::Request&, httplib::Response& res) {
          res.status = 400;
          res.set_content(R"({"responseHeader":{"status":400,"QTime":0},)"
                          R"("error":{"msg":"sort param field can't be found",)"
                          R"("code":400}})",
                          "application/json");
        });
    server_.Get("/text/select",
                [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("<html>not json</html>", "text/html");
                });
    server_.Get("/moved/select",
                [](const httplib::Request& req, httplib::Response& res) {
                  // The query is passed on byte for byte, still encoded as it arrived. The
                  // location has no host, so the client resolves it against this same server and
                  // port.
                  res.set_redirect("/ok/select?" +
                                   req.target.substr(req.target.find('?') + 1));
                });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only reaches a server that is already listening.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~LoopbackServer() {
    // The order matters: stop() ends listen_after_bind(), and without it join() would wait
    // forever. The join must come before the members go, since destroying a joinable std::thread
    // terminates the program.
    server_.stop();
    thread_.join();
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::string last_target() const { return last_target_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::string last_target_;
};

TEST(ExecuteQuery, GivesTheParsedAnswerInMemberOrder) {
  LoopbackServer server;
  std::ostringstream printed;
  Core core(server.url("/ok"), printed);
  core.filterBy("a+b c");
  const std::optional<JsonAnswer> answer = core.executeQuery("&debug=true");
  ASSERT_TRUE(answer);
  EXPECT_EQ("", printed.str());
  // The order is fixed: wt, then the parameters in the order of their set, then the caller's
  // suffix as given. The filter "a+b c" arrives as a%2Bb%20c, because a bare + in a query string
  // is commonly read as a space.
  EXPECT_EQ("/ok/select?wt=json&q=*:*&fq=a%2Bb%20c&debug=true",
            server.last_target());
  int64_t found = 0;
  ASSERT_EQ(simdjson::SUCCESS,
            answer->root()["response"]["numFound"].get(found));
  EXPECT_EQ(2, found);
  std::string keys;
  simdjson::dom::object doc;
  ASSERT_EQ(simdjson::SUCCESS,
            answer->root()["response"]["docs"].at(0).get(doc));
  for (auto field : doc) keys += std::string(field.key);
  EXPECT_EQ("ba", keys);
}

TEST(ExecuteQuery, FollowsRedirects) {
  LoopbackServer server;
  std::ostringstream printed;
  Core core(server.url("/moved"), printed);
  EXPECT_TRUE(core.executeQuery());
  EXPECT_EQ("", printed.str());
  EXPECT_EQ("/ok/select?wt=json&q=*:*", server.last_target());
}

TEST(ExecuteQuery, ReportsFailuresWithTheUriAndGivesNoAnswer) {
  LoopbackServer server;
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(testsupport::closed_port()) +
      "/solr/c";
  const struct {
    std::string url;
    std::string printed_prefix;  // all but the final "URI: ..." line
    std::string last_error;      // described; empty: none
  } cases[] = {
      {server.url("/missing"),
       "HTTP error, URI: ", "search server answered 404: {}"},
      {server.url("/bad"), "HTTP error, URI: ",
       "search server answered 400: sort param field can't be found"},
      {server.url("/text"), "JSON parse error: ", ""},
      {refused, "Failed to connect to 127.0.0.1 port ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::ostringstream printed;
    Core core(c.url, printed);
    EXPECT_FALSE(core.executeQuery());
    // In these cases an HTTP error status leaves a last_error; a body that does not parse and a
    // refused connection print their message but leave it unset.
    EXPECT_EQ(c.last_error, core.last_error ? core.last_error->describe() : "");
    const std::string text = printed.str();
    EXPECT_EQ(0u, text.find(c.printed_prefix)) << text;
    const std::string uri = c.url + "/select?wt=json&q=*:*";
    // rfind with position 0 can match only at the start, so this is a starts-with test. HTTP
    // errors print one line; the other failures print the message and then the URI on a line of
    // its own.
    if (c.printed_prefix.rfind("HTTP error", 0) == 0) {
      EXPECT_EQ("HTTP error, URI: " + uri + "\n", text);
    } else {
      // Two line ends are expected, hence the 1 after subtracting one: the message's and the
      // URI's. A message that broke over several lines would fail here.
      EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n') - 1) << text;
      EXPECT_NE(std::string::npos, text.find("\nURI: " + uri + "\n")) << text;
    }
  }
}

TEST(ExecuteQuery, ForgetsARefusalOnceARequestIsAnswered) {
  LoopbackServer server;
  std::ostringstream printed;
  Core core(server.url("/missing"), printed);
  EXPECT_FALSE(core.executeQuery());
  ASSERT_TRUE(core.last_error);
  EXPECT_TRUE(core.execute_uri(server.url("/ok/select?wt=json")));
  EXPECT_FALSE(core.last_error);
}

// "http://h/solr/core/" names the same core: "//select" would be another
// path, which Solr answers with 404.
TEST(ExecuteQuery, SendsOneSlashBeforeSelectWhateverTheUrlEndsWith) {
  LoopbackServer server;
  for (const char* path : {"/ok", "/ok/", "/ok//"}) {
    SCOPED_TRACE(path);
    std::ostringstream printed;
    Core core(server.url(path), printed);
    EXPECT_TRUE(core.executeQuery());
    EXPECT_EQ("", printed.str());
    EXPECT_EQ("/ok/select?wt=json&q=*:*", server.last_target());
  }
}

TEST(ExecuteQuery, MasksThePasswordOfPrintedUris) {
  LoopbackServer server;
  std::string url = server.url("/missing");
  // find gives the first of the two slashes, so +2 puts the user and password right behind them
  // and before the host.
  url.insert(url.find("//") + 2, "reader:s3cret@");
  std::ostringstream printed;
  Core core(url, printed);
  EXPECT_FALSE(core.executeQuery());
  EXPECT_EQ(std::string::npos, printed.str().find("s3cret"));
  EXPECT_NE(std::string::npos, printed.str().find("//reader:***@127.0.0.1"))
      << printed.str();
}

TEST(ExecuteQuery, SendsUnsafeCharactersEncoded) {
  LoopbackServer server;
  std::ostringstream printed;
  Core core(server.url("/ok"), printed);
  // The % before zz starts no hex pair and becomes %25, while %41 is already an escape and passes
  // unchanged; the two bytes of the UTF-8 letter become %C3%A9.
  core.filterBy("a#b\"c%zz%41\xc3\xa9");
  ASSERT_TRUE(core.executeQuery());
  EXPECT_EQ("/ok/select?wt=json&q=*:*&fq=a%23b%22c%25zz%41%C3%A9",
            server.last_target());
}

// What a request printed and the answer's text, as one string.
std::string outcome(Core* core,
                    const std::function<std::optional<JsonAnswer>()>& ask) {
  std::ostringstream printed;
  // The client prints through this pointer, which still names the local stream after the return.
  // Point it elsewhere, as the next outcome() does, before the client prints again.
  core->out = &printed;
  const std::optional<JsonAnswer> answer = ask();
  // A failure keeps its printed text in front of "|no answer", so two ways of asking compare equal
  // only if both the messages and the answer match.
  return printed.str() + "|" +
         (answer ? simdjson::minify(answer->root()) : "no answer");
}

TEST(StartQuery, GivesWhatExecuteQueryGivesWithTheSameMessages) {
  LoopbackServer server;
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(testsupport::closed_port()) +
      "/solr/c";
  for (const std::string& url :
       {server.url("/ok"), server.url("/missing"), server.url("/bad"),
        server.url("/text"), server.url("/moved"), refused}) {
    SCOPED_TRACE(url);
    std::ostringstream unused;  // each outcome sets its own
    Core core(url, unused);
    const std::string at_once =
        outcome(&core, [&] { return core.executeQuery("&x=1"); });
    const std::string in_two_steps = outcome(&core, [&] {
      PendingQuery sent = core.start_query("&x=1");
      return core.collect_query(std::move(sent));
    });
    EXPECT_EQ(at_once, in_two_steps);
    const std::string resent = outcome(
        &core, [&] { return core.execute_uri(core.request_uri("&x=1")); });
    EXPECT_EQ(at_once, resent);
  }
}

TEST(StartQuery, SendsTheParametersOfWhenItStarted) {
  LoopbackServer server;
  std::ostringstream printed;
  Core core(server.url("/ok"), printed);
  core.filterBy("a");
  PendingQuery sent = core.start_query();
  // This filter comes after the request was started, so it must not reach the server: fq=a is
  // expected, without fq=b.
  core.filterBy("b");
  ASSERT_TRUE(core.collect_query(std::move(sent)));
  EXPECT_EQ("/ok/select?wt=json&q=*:*&fq=a", server.last_target());
}

TEST(ExecuteUri, SendsTheGivenRequestWhateverTheParametersHoldNow) {
  LoopbackServer server;
  std::ostringstream printed;
  Core core(server.url("/ok"), printed);
  core.filterBy("a");
  const std::string uri = core.request_uri("&x=1");
  core.filterBy("b");
  ASSERT_TRUE(core.execute_uri(uri)) << printed.str();
  EXPECT_EQ("/ok/select?wt=json&q=*:*&fq=a&x=1", server.last_target());
  EXPECT_EQ("", printed.str());
}

// Each request reads its body into the memory of the one before: a small
// answer after a large one, and one after a failed parse, must come out
// whole and alone, whichever way they are asked for.
TEST(ExecuteQuery, ReadsEachAnswerWholeIntoTheMemoryOfTheLast) {
  LoopbackServer server;
  std::ostringstream printed;
  Core core(server.url("/sized"), printed);
  bool two_steps = false;
  // The sizes jump down and up and put a failed parse before an empty and a small answer. Rows
  // -400000 and -5 both fall on two-step turns, as the mode flips each round, starting with
  // executeQuery.
  for (const int rows : {20000, 1, 3, -400000, 0, 50000, 2, -5, 4}) {
    SCOPED_TRACE(rows);
    core.limit(std::nullopt, rows);
    std::optional<JsonAnswer> answer;
    if (two_steps) {
      answer = core.collect_query(core.start_query());
    } else {
      answer = core.executeQuery();
    }
    two_steps = !two_steps;
    if (rows < 0) {
      EXPECT_FALSE(answer);
      continue;
    }
    ASSERT_TRUE(answer);
    simdjson::dom::array docs;
    ASSERT_EQ(simdjson::SUCCESS, answer->root()["response"]["docs"].get(docs));
    ASSERT_EQ(static_cast<size_t>(rows), docs.size());
    // Starting at -1 makes the first expected n 0; a document lost, or left over from an earlier
    // answer, would break the run.
    int64_t last = -1;
    for (const simdjson::dom::element doc : docs) {
      int64_t n = 0;
      ASSERT_EQ(simdjson::SUCCESS, doc["n"].get(n));
      EXPECT_EQ(last + 1, n);
      last = n;
    }
  }
  const std::string text = printed.str();
  size_t uri_lines = 0;
  // ++at steps past the line end just matched; without it the search would find the same place
  // forever.
  for (size_t at = 0; (at = text.find("\nURI: ", at)) != std::string::npos;
       ++at) {
    ++uri_lines;
  }
  EXPECT_EQ(2u, uri_lines) << "one for each body that is not JSON: " << text;
}

}  // namespace
}  // namespace search
