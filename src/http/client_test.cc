#include "http/client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "support/closed_port.h"
#include "support/loopback_server.h"
#include "support/silent_port.h"
#include "support/temp_dir.h"

namespace http {
namespace {

using testsupport::LoopbackServer;

TEST(Client, KeepsOneConnectionForItsRequests) {
  LoopbackServer site;
  std::mutex mutex;
  std::set<int> client_ports;
  site.server.set_keep_alive_max_count(100);
  site.server.Get("/page",
                  [&](const httplib::Request& req, httplib::Response& res) {
                    std::lock_guard<std::mutex> lock(mutex);
                    client_ports.insert(req.remote_port);
                    res.set_content("ok", "text/plain");
                  });
  site.start();
  Client client;
  for (int i = 0; i < 3; ++i) {
    const Response r = client.get(site.url("/page"));
    EXPECT_EQ("", r.error);
    EXPECT_EQ(200, r.status);
    EXPECT_EQ("ok", r.body);
  }
  EXPECT_EQ(1u, client_ports.size());
}

// One handle carries changes and reads in turn: each request goes out with
// its own verb and body only, and a change is not sent on to a redirect.
TEST(Client, SendsChangesWithTheirBodiesAndNothingAfter) {
  LoopbackServer site;
  std::mutex mutex;
  std::vector<std::string> seen;
  std::set<int> client_ports;
  site.server.set_keep_alive_max_count(100);
  const auto record = [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mutex);
    client_ports.insert(req.remote_port);
    seen.push_back(req.method + " " + req.path + " [" +
                   req.get_header_value("Content-Type") + "] " + req.body);
    res.set_content("done", "text/plain");
  };
  site.server.Put("/res", record);
  site.server.Post("/res", record);
  site.server.Delete("/res/key", record);
  site.server.Get("/res", record);
  site.server.Put("/moved",
                  [&](const httplib::Request&, httplib::Response& res) {
                    res.set_redirect("/res");
                  });
  site.start();
  Client client;
  const struct {
    const char* verb;
    std::string path;
    const char* body;
    long status;
  } steps[] = {
      {"PUT", "/res", R"({"a":["b"]})", 200},
      {"GET", "/res", "", 200},
      {"DELETE", "/res/key", "", 200},
      {"POST", "/res", "x=1", 200},
      {"GET", "/res", "", 200},
      {"PUT", "/moved", "{}", 302},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.verb) + " " + step.path);
    const std::string verb = step.verb;
    const Response r = verb == "GET" ? client.get(site.url(step.path))
                       : verb == "DELETE"
                           ? client.remove(site.url(step.path))
                           : client.send(step.verb, site.url(step.path),
                                         step.body, "application/json");
    EXPECT_EQ("", r.error);
    EXPECT_EQ(step.status, r.status);
  }
  const std::vector<std::string> expected = {
      R"(PUT /res [application/json] {"a":["b"]})",
      "GET /res [] ",
      "DELETE /res/key [] ",
      "POST /res [application/json] x=1",
      "GET /res [] ",
  };
  EXPECT_EQ(expected, seen);
  EXPECT_EQ(1u, client_ports.size());
}

TEST(Client, FailsARequestThatGetsNoAnswer) {
  testsupport::SilentPort silent;
  Options options;
  options.stall_timeout_s = 1;
  const struct {
    const char* name;
    std::string url;
  } cases[] = {
      {"silent server", "http://127.0.0.1:" + std::to_string(silent.port()) +
                            "/solr/analytics/select"},
      {"nothing listens",
       "http://127.0.0.1:" + std::to_string(testsupport::closed_port()) +
           "/solr/analytics/select"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Response r = Client(options).get(c.url);
    EXPECT_NE("", r.error);
    EXPECT_EQ(0, r.status);
  }
}

// The stall limit, not the much longer connect limit, ends a request to a
// server that takes the connection and never answers; libcurl's message
// names the seconds of the limit that was hit.
// The run's deadline ends a request that is still waiting, and no request
// goes out once it passed.
TEST(Client, GivesUpEveryRequestAtTheRunsDeadline) {
  testsupport::SilentPort silent;
  const std::string uri =
      "http://127.0.0.1:" + std::to_string(silent.port()) + "/solr/c/select";
  Options options;
  options.deadline = Deadline{
      std::chrono::steady_clock::now() + std::chrono::milliseconds(300),
      "--max-time 1"};
  Client client(options);
  const Response waited = client.get(uri);
  EXPECT_EQ("the run's deadline passed (--max-time 1)", waited.error);
  EXPECT_TRUE(waited.deadline_passed);
  EXPECT_FALSE(waited.unsent);
  for (const Response& r :
       {client.get(uri), client.send("PUT", uri, "{}", "application/json"),
        client.remove(uri)}) {
    EXPECT_EQ("the run's deadline passed (--max-time 1)", r.error);
    EXPECT_TRUE(r.deadline_passed && r.unsent);
  }
}

TEST(Client, GivesUpASilentServerAtTheStallLimit) {
  testsupport::SilentPort silent;
  Options options;
  options.connect_timeout_s = 30;
  options.stall_timeout_s = 1;
  const Response r = Client(options).get(
      "http://127.0.0.1:" + std::to_string(silent.port()) + "/solr/c/select");
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.error.find("too slow")) << r.error;
  EXPECT_NE(std::string::npos, r.error.find("the last 1 seconds")) << r.error;
}

// A long answer that keeps coming is never cut by the stall limit.
TEST(Client, ReadsASlowAnswerThatKeepsFlowing) {
  LoopbackServer site;
  site.server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider(
        "text/plain", [sent = 0](size_t, httplib::DataSink& sink) mutable {
          if (sent == 8) {
            sink.done();
            return true;
          }
          if (sent++ > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
          }
          return sink.write("x", 1);
        });
  });
  site.start();
  Options options;
  options.stall_timeout_s = 1;
  const Response r = Client(options).get(site.url("/slow"));
  EXPECT_EQ("", r.error);
  EXPECT_EQ("xxxxxxxx", r.body);
}

TEST(Client, StopsReadingAnAnswerBeyondTheSizeBound) {
  LoopbackServer site;
  site.server.Get("/endless",
                  [](const httplib::Request&, httplib::Response& res) {
                    res.set_chunked_content_provider(
                        "text/plain", [](size_t, httplib::DataSink& sink) {
                          const std::string chunk(65536, 'x');
                          return sink.write(chunk.data(), chunk.size());
                        });
                  });
  site.server.Get("/sized/(\\d+)", [](const httplib::Request& req,
                                      httplib::Response& res) {
    res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
  });
  site.start();
  Options options;
  options.max_body_bytes = 100000;
  const struct {
    std::string path;
    bool fits;
  } cases[] = {
      {"/endless", false},
      {"/sized/100001", false},
      {"/sized/100000", true},
  };
  Client client(options);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Response r = client.get(site.url(c.path));
    if (c.fits) {
      EXPECT_EQ("", r.error);
      EXPECT_EQ(100000u, r.body.size());
    } else {
      EXPECT_NE(std::string::npos, r.error.find("larger than 100000 bytes"))
          << r.error;
      EXPECT_EQ("", r.body);
    }
  }
}

TEST(Client, FollowsRedirectsToHttpOnly) {
  LoopbackServer site;
  site.server.Get("/to-http",
                  [&](const httplib::Request&, httplib::Response& res) {
                    res.set_redirect("/page");
                  });
  site.server.Get("/to-file",
                  [](const httplib::Request&, httplib::Response& res) {
                    res.set_redirect("file:///etc/passwd");
                  });
  site.server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("page", "text/plain");
  });
  site.start();
  Client client;
  EXPECT_EQ("page", client.get(site.url("/to-http")).body);
  const Response r = client.get(site.url("/to-file"));
  EXPECT_NE("", r.error);
  EXPECT_EQ("", r.body);
}

// The server wants user "reader" with password "right".
TEST(Client, TakesCredentialsFromTheUrlOrTheNetrcFile) {
  LoopbackServer site;
  site.server.Get("/core", [](const httplib::Request& req,
                              httplib::Response& res) {
    // base64("reader:right")
    res.status =
        req.get_header_value("Authorization") == "Basic cmVhZGVyOnJpZ2h0" ? 200
                                                                          : 401;
  });
  site.start();
  testsupport::TempDir dir;
  const std::string netrc = dir.file("netrc");
  const std::string at = site.url("/core");
  const std::string host_port = at.substr(7, at.find('/', 7) - 7);
  const std::string with = "http://reader:right@" + host_port + "/core";
  const struct {
    const char* name;
    std::string url;
    std::optional<std::string> netrc_text;  // none: no netrc file given
    long status;
  } cases[] = {
      {"no credentials", at, std::nullopt, 401},
      {"password in the URL", with, std::nullopt, 200},
      {"netrc", at, "machine 127.0.0.1 login reader password right\n", 200},
      {"netrc for another host", at,
       "machine docs.example.com login reader password right\n", 401},
      {"wrong password in netrc", at,
       "machine 127.0.0.1 login reader password wrong\n", 401},
      {"the URL's password wins", with,
       "machine 127.0.0.1 login reader password wrong\n", 200},
      {"login in the URL, password from netrc",
       "http://reader@" + host_port + "/core",
       "machine 127.0.0.1 login reader password right\n", 200},
      {"netrc file missing", at, "", 401},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(netrc);
    Options options;
    if (c.netrc_text) {
      options.netrc_file = netrc;
      if (!c.netrc_text->empty()) testsupport::write_file(netrc, *c.netrc_text);
    }
    const Response r = Client(options).get(c.url);
    EXPECT_EQ("", r.error);
    EXPECT_EQ(c.status, r.status);
  }
}

}  // namespace
}  // namespace http
