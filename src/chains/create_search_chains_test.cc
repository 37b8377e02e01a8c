#include "chains/create_search_chains.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/fake_solr.h"
#include "support/temp_dir.h"

namespace chains {
namespace {

using testsupport::event;

TEST(EarliestTime, SubtractsWholeDaysInMilliseconds) {
  EXPECT_EQ(1700000000000, earliest_time(1700000000000, 0));
  EXPECT_EQ(1700000000000 - 7 * 86400000LL, earliest_time(1700000000000, 7));
  EXPECT_EQ(1700000000000 + 86400000LL, earliest_time(1700000000000, -1));
  EXPECT_THROW(earliest_time(0, INT64_MAX / 1000), std::runtime_error);
}

TEST(CreateSearchChains, WritesWhatWasCountedAfterADocumentCountError) {
  // The first page comes back one event short of what the server claims.
  testsupport::FakeSolr solr({
      event("s1", 1, 2, "a", "0"),
      event("s1", 2, 2, "b", "3", "/d?p=1"),
      event("s2", 3, 2, "a", "0"),
      event("s2", 4, 2, "c", "3", "/d?p=1"),
      event("s3", 5, 2, "never counted", "0"),
  });
  solr.short_at = 0;
  testsupport::TempDir dir;
  const std::string file = dir.file("out.json");
  std::string summary;
  Progress progress;
  progress.summary = [&](const std::string& line) { summary = line; };

  testing::internal::CaptureStdout();
  create_search_chains(solr.core_url(), file, std::nullopt, 2, 10, progress);
  EXPECT_EQ("Document count error\n", testing::internal::GetCapturedStdout());

  EXPECT_EQ(R"({"conceptTermsLowFreq": {"p=1": ["a"]}, )"
            R"("conceptTermsHighFreq": {}})",
            testsupport::read_file(file));
  EXPECT_EQ("wrote " + file +
                " (conceptTermsLowFreq: 1 articles, 1 terms; "
                "conceptTermsHighFreq: 0 articles, 0 terms)",
            summary);
  EXPECT_EQ(1u, solr.requests().size());
}

}  // namespace
}  // namespace chains
