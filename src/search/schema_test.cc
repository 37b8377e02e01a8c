#include "search/schema.h"

#include <gtest/gtest.h>

#include "support/closed_port.h"
#include "support/fake_solr.h"

namespace search {
namespace {

TEST(UniqueKey, NamesTheKeyOrNothingWhenTheServerCannotSay) {
  testsupport::FakeSolr solr({});
  http::Client client;
  solr.unique_key = "eventId";
  EXPECT_EQ("eventId", unique_key(client, solr.core_url()));
  solr.unique_key.reset();  // 404
  EXPECT_EQ(std::nullopt, unique_key(client, solr.core_url()));
  EXPECT_EQ(2, solr.schema_requests());
  const std::string gone =
      "http://127.0.0.1:" + std::to_string(testsupport::closed_port()) +
      "/solr/analytics";
  EXPECT_EQ(std::nullopt, unique_key(client, gone));
}

}  // namespace
}  // namespace search
