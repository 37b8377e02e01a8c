#include "http/http.h"

#include <gtest/gtest.h>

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
      {"not a url", "not a url"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, mask_password(c.in)) << c.in;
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

}  // namespace
}  // namespace http
