#include "http/http.h"

#include <gtest/gtest.h>

#include "http/client.h"
#include "support/loopback_server.h"

namespace http {
namespace {

TEST(MaskPassword, HidesOnlyThePassword) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"http://u:secret@h:8983/solr/c", "http://u:***@h:8983/solr/c"},
      {"https://u:p@ss@h/x?y=@", "https://u:***@h/x?y=@"},
      {"http://u@h:8983/solr", "http://u@h:8983/solr"},
      {"http://h:8983/solr/c?x=a:b@c", "http://h:8983/solr/c?x=a:b@c"},
      // The authority ends at '?' and '#' too, not only at '/'.
      {"http://u:secret@host?mail=a@b", "http://u:***@host?mail=a@b"},
      {"http://host?q=a:b@c", "http://host?q=a:b@c"},
      {"http://u:secret@host#at=a@b", "http://u:***@host#at=a@b"},
      {"http://host#a:b@c", "http://host#a:b@c"},
      {"not a url", "not a url"},
      // Without a scheme libcurl still sends the password, so it is hidden.
      {"reader:S3CRET@127.0.0.1:8983/solr/analytics",
       "reader:***@127.0.0.1:8983/solr/analytics"},
      {"u:secret@h", "u:***@h"},
      {"u@h/solr", "u@h/solr"},
      {"h:8983/solr?x=a:b@c", "h:8983/solr?x=a:b@c"},
      {"127.0.0.1:8983/solr/c", "127.0.0.1:8983/solr/c"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, mask_password(c.in)) << c.in;
}

TEST(IsWebUrl, TakesOnlyHttpAndHttpsInAnyLetterCase) {
  const struct {
    const char* url;
    bool web;
  } cases[] = {
      {"http://127.0.0.1:8983/solr/x", true},
      {"https://docs.example.com", true},
      {"HTTPS://Docs.Example.com/a?", true},
      {"hTtP://h", true},
      {"ftp://h/x", false},
      {"file:///etc/passwd", false},
      {"localhost:8983/solr/x", false},
      {"http:/h/x", false},
      {"httpx://h", false},
      {" http://h", false},
      {"http", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.web, is_web_url(c.url)) << c.url;
  }
}

TEST(EncodeUnsafeUriChars, EscapesOnlyWhatMayNotStandInAUrl) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"http://h:8983/solr/c/select?q=a:b&fq=x/y;z=1,2+3@$!'()*~",
       "http://h:8983/solr/c/select?q=a:b&fq=x/y;z=1,2+3@$!'()*~"},
      {"/s?q=install guide", "/s?q=install%20guide"},
      {"/s?q=\"a\"#<>\\\\^`{|}", "/s?q=%22a%22%23%3C%3E%5C%5C%5E%60%7B%7C%7D"},
      {std::string("/s?q=\0\t\x1F\x7F", 9), "/s?q=%00%09%1F%7F"},
      {"/s?q=caf\xC3\xA9", "/s?q=caf%C3%A9"},
      {"/s?q=%41%2f", "/s?q=%41%2f"},
      {"/s?q=100%", "/s?q=100%25"},
      {"/s?q=%4", "/s?q=%254"},
      {"/s?q=%g1%1g", "/s?q=%25g1%251g"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.out, encode_unsafe_uri_chars(c.in)) << c.in;
  }
}

TEST(Response, FindsHeadersWithoutRegardToCase) {
  Response r;
  r.headers = {{"Content-Type", "text/plain"},
               {"location", "/a?p=1"},
               {"LOCATION", "/b?p=2"}};
  for (const char* name : {"location", "Location", "LOCATION"}) {
    ASSERT_NE(nullptr, r.header(name)) << name;
    EXPECT_EQ("/a?p=1", *r.header(name)) << name;
  }
  EXPECT_EQ(nullptr, r.header("Retry-After"));
}

// A form server (httplib decodes as Solr does) reads every value back
// whole: line ends, '&', '=', '+', '%' and bytes beyond ASCII included.
TEST(EncodeForm, IsReadBackWholeByAFormServer) {
  testsupport::LoopbackServer site;
  std::string seen;
  site.server.Post(
      "/form", [&](const httplib::Request& req, httplib::Response& res) {
        seen = req.get_param_value("q") + "|" + req.get_param_value("w.-_~");
        res.set_content("ok", "text/plain");
      });
  site.start();
  const std::string value = "a b&c=d\nsales report\n\xC3\xA9t\xC3\xA9 %2F+";
  const FormFields form = {{"q", value}, {"w.-_~", "json"}};
  EXPECT_EQ(
      "q=a%20b%26c%3Dd%0Asales%20report%0A%C3%A9t%C3%A9%20%252F%2B&"
      "w.-_~=json",
      encode_form(form));
  const Response r = Client().send("POST", site.url("/form"), encode_form(form),
                                   "application/x-www-form-urlencoded");
  EXPECT_EQ(200, r.status) << r.error;
  EXPECT_EQ(value + "|json", seen);
  EXPECT_EQ("", encode_form({}));
}

}  // namespace
}  // namespace http
