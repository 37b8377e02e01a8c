#include "phrases/buildphrase.h"

#include <gtest/gtest.h>

#include "phrases/language_data.h"
#include "phrases/stop_words.h"
#include "support/temp_dir.h"

namespace phrases {
namespace {

using testsupport::read_file;
using testsupport::write_file;

TEST(CollFormat, RendersPhraseAndSynonymLinesInRankOrder) {
  Collocations coll;
  coll.words = {"sales", "report", "query", "parser"};
  coll.ranked = {{9.0, 0, 1}, {1.0, 2, 3}};
  const auto [phrases, synonyms] = coll_format(coll);
  EXPECT_EQ("sales report\nquery parser\n", phrases);
  EXPECT_EQ("sales report,salesreport\nquery parser,queryparser\n", synonyms);

  const auto [no_phrases, no_synonyms] = coll_format(Collocations{});
  EXPECT_EQ("", no_phrases);
  EXPECT_EQ("", no_synonyms);
}

class BuildPhrase : public testing::Test {
 protected:
  void build(const std::string& corpus_text) {
    write_file(dir_.path() / "corpus.txt", corpus_text);
    parsefileandcolloc(dir_.file("corpus.txt"), dir_.file("syn.txt"),
                       dir_.file("phrases.txt"), stop_, LANGDATA_SOURCE_DIR);
  }

  testsupport::TempDir dir_;
  const std::vector<std::string> stop_ = load_stop(LANGDATA_SOURCE_DIR);
};

TEST_F(BuildPhrase, AppendsCorrespondingLinesOnEveryRun) {
  const std::string corpus =
      "The Sales Report lists totals.\r\nOpen the sales report, then "
      "export the sales report. Export formats vary.\n";
  build(corpus);
  const std::string phrases = read_file(dir_.path() / "phrases.txt");
  const std::string synonyms = read_file(dir_.path() / "syn.txt");
  ASSERT_FALSE(phrases.empty());
  EXPECT_EQ(0u, phrases.find("sales report\n"));
  EXPECT_EQ(0u, synonyms.find("sales report,salesreport\n"));
  // Line i of the phrase list is the part before the comma of line i of the
  // synonym list.
  std::string expected_phrases;
  for (size_t pos = 0; pos < synonyms.size();) {
    const size_t end = synonyms.find('\n', pos);
    ASSERT_NE(std::string::npos, end);
    const std::string line = synonyms.substr(pos, end - pos);
    expected_phrases += line.substr(0, line.find(',')) + "\n";
    pos = end + 1;
  }
  EXPECT_EQ(expected_phrases, phrases);

  build(corpus);
  EXPECT_EQ(phrases + phrases, read_file(dir_.path() / "phrases.txt"));
  EXPECT_EQ(synonyms + synonyms, read_file(dir_.path() / "syn.txt"));
}

TEST_F(BuildPhrase, CreatesEmptyListsWhenNothingIsFound) {
  for (const char* corpus : {"", "12 34 -- !!", "single"}) {
    SCOPED_TRACE(corpus);
    std::filesystem::remove(dir_.path() / "syn.txt");
    std::filesystem::remove(dir_.path() / "phrases.txt");
    build(corpus);
    EXPECT_EQ("", read_file(dir_.path() / "syn.txt"));
    EXPECT_EQ("", read_file(dir_.path() / "phrases.txt"));
  }
}

TEST_F(BuildPhrase, WritesSynonymsThenPhrasesWhenBothNameOneFile) {
  write_file(dir_.path() / "corpus.txt", "sales report");
  write_file(dir_.path() / "both.txt", "kept\n");
  parsefileandcolloc(dir_.file("corpus.txt"), dir_.file("both.txt"),
                     dir_.file("both.txt"), stop_, LANGDATA_SOURCE_DIR);
  EXPECT_EQ("kept\nsales report,salesreport\nsales report\n",
            read_file(dir_.path() / "both.txt"));
}

}  // namespace
}  // namespace phrases
