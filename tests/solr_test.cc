// The query client and the synonym list against a real Solr 9 on loopback.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "search/core.h"
#include "support/solr_server.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using search::Core;
using search::QueryParamValue;
using List = QueryParamValue::List;

// One Solr for the whole run: starting it takes seconds.
class SolrEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    home_ = std::make_unique<testsupport::TempDir>();
    fs::copy(fs::path(SOLR_HARNESS_DIR) / "solrhome", home_->path(),
             fs::copy_options::recursive);
    // The synonyms core reads the list that buildphrase writes for the
    // sample corpus; Solr fails the core if it cannot parse it.
    const fs::path list = home_->path() / "synonyms" / "conf" / "synonyms.txt";
    const std::string command = std::string("'") + SEARCH_VOCAB_BIN +
                                "' buildphrase '" + SAMPLE_CORPUS + "' '" +
                                list.string() + "' '" +
                                home_->file("phrases.txt") + "'";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    try {
      server_ = std::make_unique<testsupport::SolrServer>(SOLR_HARNESS_DIR,
                                                          home_->path());
    } catch (const std::exception& e) {
      FAIL() << e.what();
    }
    std::cout << "Solr started in " << server_->startup_seconds() << " s at "
              << server_->base_url() << std::endl;
  }

  void TearDown() override {
    server_.reset();
    home_.reset();
  }

  static testsupport::SolrServer& server() { return *server_; }

 private:
  static std::unique_ptr<testsupport::TempDir> home_;
  static std::unique_ptr<testsupport::SolrServer> server_;
};

std::unique_ptr<testsupport::TempDir> SolrEnvironment::home_;
std::unique_ptr<testsupport::SolrServer> SolrEnvironment::server_;

const testing::Environment* const kSolr =
    testing::AddGlobalTestEnvironment(new SolrEnvironment);

// "_time/_type" of every document of an answer, in order, plus numFound.
std::string summary(const search::JsonAnswer& answer) {
  std::ostringstream out;
  int64_t found = -1;
  EXPECT_EQ(simdjson::SUCCESS,
            answer.root()["response"]["numFound"].get(found));
  out << found << ":";
  simdjson::dom::array docs;
  EXPECT_EQ(simdjson::SUCCESS, answer.root()["response"]["docs"].get(docs));
  for (simdjson::dom::object doc : docs) {
    int64_t time = 0;
    int64_t type = 0;
    EXPECT_EQ(simdjson::SUCCESS, doc["_time"].get(time));
    EXPECT_EQ(simdjson::SUCCESS, doc["_type"].get(type));
    out << " " << time << "/" << type;
  }
  return out.str();
}

class RealSolr : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Type 2 always passes the event filter; type 1 only with an _athr
    // that holds neither "undefined" nor "start=".
    SolrEnvironment::server().index("analytics", R"([
      {"id":"e1","_ssid":"s1","_time":1000,"_type":2,"_word":"install%20guide","_link":"0"},
      {"id":"e2","_ssid":"s1","_time":2000,"_type":2,"_word":"install","_link":"3",
       "_athr":"halvane/v11/article?p=100","_attn":"Installing","_acls":"guide"},
      {"id":"e3","_ssid":"s2","_time":1500,"_type":1,"_athr":"x/article?p=200"},
      {"id":"e4","_ssid":"s2","_time":1600,"_type":1,"_athr":"x/undefined"},
      {"id":"e5","_ssid":"s2","_time":1700,"_type":1,"_athr":"x/article?start=5"},
      {"id":"e6","_ssid":"s3","_time":1800,"_type":1},
      {"id":"e7","_ssid":"s3","_time":500,"_type":2,"_word":"early","_link":"0"},
      {"id":"e8","_ssid":"s4","_time":2500,"_type":3,"_athr":"x/article?p=300"},
      {"id":"e9","_ssid":"s4","_time":3000000000000,"_type":2,"_word":"late","_link":"0"},
      {"id":"e10","_ssid":"s5","_time":1750,"_type":1,"_athr":"x/Undefined?p=9"}
    ])");
  }

  // The client as the chain pass sets it up, from `start_time` on.
  static Core pass_client(int64_t start_time) {
    Core core(SolrEnvironment::server().base_url() + "/analytics");
    core.limit(std::nullopt, 100000,
               List{"_ssid", "_time", "_type", "_word", "_link", "_attn",
                    "_athr", "_acls"});
    core.filterBy(
        "(_type:1 AND _athr:[* TO *] AND -_athr:*undefined* AND "
        "-_athr:*start=*) OR _type:2");
    core.sortBy("_time asc");
    core.filterBy("_time:[" + std::to_string(start_time) + " TO *]");
    return core;
  }
};

TEST_F(RealSolr, AppliesTheEventFilterTimeFilterAndSort) {
  const struct {
    int64_t start_time;
    int64_t start;
    int64_t rows;
    std::string expected;
  } cases[] = {
      {0, 0, 100000, "6: 500/2 1000/2 1500/1 1750/1 2000/2 3000000000000/2"},
      {900, 0, 100000, "5: 1000/2 1500/1 1750/1 2000/2 3000000000000/2"},
      {900, 1, 2, "5: 1500/1 1750/1"},
      {900, 4, 99996, "5: 3000000000000/2"},
      {900, 5, 100000, "5:"},
      {2000, 0, 100000, "2: 2000/2 3000000000000/2"},
      {3000000000001, 0, 100000, "0:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start_time) + " " + std::to_string(c.start));
    Core core = pass_client(c.start_time);
    std::ostringstream printed;
    core.out = &printed;
    core.limit(c.start, c.rows);
    const std::optional<search::JsonAnswer> answer = core.executeQuery();
    ASSERT_TRUE(answer) << printed.str();
    EXPECT_EQ(c.expected, summary(*answer));
    EXPECT_EQ("", printed.str());
  }
}

TEST_F(RealSolr, ReturnsOnlyTheRequestedFieldsADocumentHas) {
  Core core = pass_client(2000);
  core.limit(0, 1);
  const std::optional<search::JsonAnswer> answer = core.executeQuery();
  ASSERT_TRUE(answer);
  simdjson::dom::object doc;
  ASSERT_EQ(simdjson::SUCCESS,
            answer->root()["response"]["docs"].at(0).get(doc));
  std::string_view word;
  std::string_view athr;
  EXPECT_EQ(simdjson::SUCCESS, doc["_word"].get(word));
  EXPECT_EQ("install", word);
  EXPECT_EQ(simdjson::SUCCESS, doc["_athr"].get(athr));
  EXPECT_EQ("halvane/v11/article?p=100", athr);
  EXPECT_EQ(simdjson::NO_SUCH_FIELD, doc["id"].error());

  Core narrow = pass_client(0);
  narrow.limit(0, 1, List{"_ssid"});
  const std::optional<search::JsonAnswer> small = narrow.executeQuery();
  ASSERT_TRUE(small);
  ASSERT_EQ(simdjson::SUCCESS,
            small->root()["response"]["docs"].at(0).get(doc));
  EXPECT_EQ(1u, doc.size());
}

TEST_F(RealSolr, ReportsServerErrorsWithTheUri) {
  const std::string base = SolrEnvironment::server().base_url();
  Core missing(base + "/nope");
  Core bad_sort(base + "/analytics");
  bad_sort.sortBy("_word_missing asc");
  for (Core* core : {&missing, &bad_sort}) {
    std::ostringstream printed;
    core->out = &printed;
    EXPECT_FALSE(core->executeQuery());
    EXPECT_EQ("HTTP error, URI: " + core->requestUri() + "\n", printed.str());
  }
}

TEST_F(RealSolr, FindsTheTwoWordPhraseThroughTheGeneratedSynonymList) {
  SolrEnvironment::server().index("synonyms", R"([
    {"id":"s1","body":"quarterly sales report for march"},
    {"id":"s2","body":"the salesreport archive"},
    {"id":"s3","body":"report on sales figures"}
  ])");
  const struct {
    std::string q;
    std::string extra;
    std::string ids;
  } cases[] = {
      {"salesreport", "", "s1 s2"},
      {"sales report", "", "s1 s2"},
      {"sales report", "&sow=true", "s1 s3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.q + c.extra);
    Core core(SolrEnvironment::server().base_url() + "/synonyms");
    core.queryBy(c.q);
    core.sortBy("id asc");
    core.limit(std::nullopt, std::nullopt, List{"id"});
    const std::optional<search::JsonAnswer> answer = core.executeQuery(c.extra);
    ASSERT_TRUE(answer);
    std::string ids;
    simdjson::dom::array docs;
    ASSERT_EQ(simdjson::SUCCESS, answer->root()["response"]["docs"].get(docs));
    for (simdjson::dom::object doc : docs) {
      std::string_view id;
      ASSERT_EQ(simdjson::SUCCESS, doc["id"].get(id));
      if (!ids.empty()) ids += ' ';
      ids.append(id);
    }
    EXPECT_EQ(c.ids, ids);
  }
}

}  // namespace
