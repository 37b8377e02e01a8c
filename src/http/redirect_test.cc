#include "http/redirect.h"

#include <gtest/gtest.h>

#include <string>

namespace http {
namespace {

// A port left out is the scheme's own: the same origin as that port
// written out, and another origin than any other port.
TEST(FollowRedirect, TakesALeftOutPortAsTheSchemesOwn) {
  const std::string rule =
      ", and a redirect is followed only within the same scheme, host and "
      "port";
  const struct {
    const char* from;
    const char* to;
    std::string url;      // the next request; empty when refused
    std::string refusal;  // empty when followed
  } cases[] = {
      {"http://h/a", "http://h:80/b", "http://h:80/b", ""},
      {"http://h:80/a", "http://h/b", "http://h/b", ""},
      {"https://h/a", "https://h:443/b", "https://h:443/b", ""},
      {"http://H/a", "http://h/b", "http://h/b", ""},
      {"http://u:p@h/a", "http://h:80/b", "http://u:p@h:80/b", ""},
      {"http://h/a", "http://h:8080/b", "",
       "redirected from http://h/a to http://h:8080/b: http://h:8080 is not "
       "http://h:80" +
           rule},
      {"http://h:8080/a", "http://h/b", "",
       "redirected from http://h:8080/a to http://h/b: http://h:80 is not "
       "http://h:8080" +
           rule},
      {"https://h/a", "http://h:443/b", "",
       "redirected from https://h/a to http://h:443/b: http://h:443 is not "
       "https://h:443" +
           rule},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    const Redirect r = follow_redirect(c.from, c.to);
    EXPECT_EQ(c.url, r.url);
    EXPECT_EQ(c.refusal, r.refusal);
  }
}

}  // namespace
}  // namespace http
