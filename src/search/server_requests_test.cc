#include "search/server_requests.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "support/closed_port.h"
#include "support/loopback_server.h"

namespace search {
namespace {

// A server whose path "/s/STATUS" answers any verb with that status: JSON
// naming the verb and its body for a status below 300, else Solr's error
// JSON (an empty body for a redirect). "/text" answers 200 with HTML.
class StatusServer {
 public:
  StatusServer() {
    const auto answer = [](const httplib::Request& req,
                           httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      if (res.status < 300) {
        res.set_content(
            R"({"verb":")" + req.method + R"(","body":")" + req.body + R"("})",
            "application/json");
      } else if (res.status >= 400) {
        res.set_content(R"({"error":{"msg":"refused","code":)" +
                            std::to_string(res.status) + "}}",
                        "application/json");
      }
    };
    const std::string path = R"(/s/(\d+))";
    site_.server.Get(path, answer);
    site_.server.Put(path, answer);
    site_.server.Post(path, answer);
    site_.server.Delete(path, answer);
    site_.server.Get("/text",
                     [](const httplib::Request&, httplib::Response& res) {
                       res.set_content("<html>Log in</html>", "text/html");
                     });
    site_.start();
  }

  // The URL of `path`, with a password in it.
  std::string url(const std::string& path) const {
    std::string url = site_.url(path);
    return url.insert(url.find("//") + 2, "u:secret@");
  }

 private:
  testsupport::LoopbackServer site_;
};

// What `request` threw, "" when it did not.
std::string failure(const std::function<void()>& request) {
  try {
    request();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

std::string verb_and_body(const JsonAnswer& answer) {
  std::string_view verb;
  std::string_view body;
  if (answer.root()["verb"].get(verb) != simdjson::SUCCESS ||
      answer.root()["body"].get(body) != simdjson::SUCCESS) {
    return "?";
  }
  return std::string(verb) + " " + std::string(body);
}

TEST(ServerRequests, ReadsTheAnswersOfEachVerb) {
  StatusServer site;
  http::Client client;
  ServerRequests server(client);
  const std::optional<JsonAnswer> got = server.get(site.url("/s/200"));
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ("GET ", verb_and_body(*got));
  EXPECT_FALSE(server.get(site.url("/s/404"), {400, 404}).has_value());
  EXPECT_EQ("POST a=b%20c&wt=json",
            verb_and_body(server.post_form(site.url("/s/200"),
                                           {{"a", "b c"}, {"wt", "json"}})));
  EXPECT_EQ("", failure([&] { server.put(site.url("/s/200"), "{}"); }));
  // A key already gone is what a DELETE asks for.
  EXPECT_EQ("", failure([&] { server.remove(site.url("/s/404")); }));
}

// One rule for every verb: the request named with its password masked,
// the cause, what it means for the run, and a remedy where the status
// tells one.
TEST(ServerRequests, NamesEachFailureOneWay) {
  StatusServer site;
  http::Client client;
  ServerRequests server(client);
  server.after_failure = "nothing further was sent";
  const std::string closed = "http://u:secret@127.0.0.1:" +
                             std::to_string(testsupport::closed_port()) + "/";
  const std::string shown =
      site.url("/").replace(site.url("/").find("secret"), 6, "***");
  const struct {
    const char* name;
    std::function<void()> request;
    std::string message;  // whole, or where it starts when it ends in ": "
  } cases[] = {
      {"GET 401", [&] { server.get(site.url("/s/401")); },
       "GET " + shown +
           "s/401: search server answered 401: refused; nothing further was "
           "sent (check the user and password, in the URL or netrc)"},
      {"PUT 403", [&] { server.put(site.url("/s/403"), "{}"); },
       "PUT " + shown +
           "s/403: search server answered 403: refused; nothing further was "
           "sent (check the user and password, in the URL or netrc)"},
      {"PUT 302", [&] { server.put(site.url("/s/302"), "{}"); },
       "PUT " + shown +
           "s/302: search server answered 302; nothing further was sent (a "
           "redirect: give the URL it leads to)"},
      {"DELETE 500", [&] { server.remove(site.url("/s/500")); },
       "DELETE " + shown +
           "s/500: search server answered 500: refused; nothing further was "
           "sent"},
      {"POST 400",
       [&] {
         server.post_form(site.url("/s/400"), {{"a", "b"}});
       },
       "POST " + shown +
           "s/400: search server answered 400: refused; nothing further was "
           "sent"},
      {"GET 404 not absent", [&] { server.get(site.url("/s/404"), {400}); },
       "GET " + shown +
           "s/404: search server answered 404: refused; nothing further was "
           "sent"},
      {"not JSON", [&] { server.get(site.url("/text")); },
       "GET " + shown + "text: JSON parse error: "},
      {"no answer", [&] { server.get(closed); },
       "GET http://u:***@" + closed.substr(closed.find('@') + 1) +
           ": no answer: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string what = failure(c.request);
    if (std::string(c.name) == "no answer") {
      EXPECT_TRUE(what.ends_with("; nothing further was sent")) << what;
    }
    if (c.message.ends_with(": ")) {
      EXPECT_EQ(0u, what.find(c.message)) << what;
    } else {
      EXPECT_EQ(c.message, what);
    }
  }
}

// Where a server may lack what is asked, any failure is no answer.
TEST(ServerRequests, LooksUpWithoutFailing) {
  StatusServer site;
  http::Client client;
  ServerRequests server(client);
  const std::optional<JsonAnswer> got = server.look_up(site.url("/s/200"));
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ("GET ", verb_and_body(*got));
  const std::string closed =
      "http://127.0.0.1:" + std::to_string(testsupport::closed_port()) + "/";
  for (const std::string& url :
       {site.url("/s/404"), site.url("/s/500"), site.url("/s/302"),
        site.url("/text"), closed}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(server.look_up(url).has_value());
  }
}

}  // namespace
}  // namespace search
