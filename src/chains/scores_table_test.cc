#include "chains/scores_table.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "support/temp_dir.h"

namespace chains {
namespace {

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

ScoredEntry entry(std::string article, std::string term, double g2,
                  std::string band) {
  ScoredEntry e;
  e.article = std::move(article);
  e.term = std::move(term);
  e.k = 5;
  e.n_t = 5;
  e.n_a = 6;
  e.n = 100;
  e.expected = 0.3;
  e.g2 = g2;
  e.npmi = 0.1 + 0.2;  // 0.30000000000000004: every digit is needed
  e.lift = 6.2222222222222223;
  e.band = std::move(band);
  return e;
}

// Doubles read back to the same value; a tab, line end or backslash in a
// visitor's term or an article key cannot add a column or a row.
TEST(ScoresTable, WritesOneRowPerEntryThatReadsBack) {
  EXPECT_EQ("article\tterm\tk\tn_t\tn_a\tN\texpected\tg2\tnpmi\tlift\tband\n",
            scores_table({}));
  const std::string table = scores_table({
      entry("p=7", "rotate keys", 34.296, "conceptTermsHighFreq"),
      entry("p=8&x=\\", "a\tb\nc\rd", std::numeric_limits<double>::max(),
            "conceptTermsLowFreq"),
  });
  EXPECT_EQ(
      "article\tterm\tk\tn_t\tn_a\tN\texpected\tg2\tnpmi\tlift\tband\n"
      "p=7\trotate keys\t5\t5\t6\t100\t0.3\t34.296\t0.30000000000000004\t"
      "6.222222222222222\tconceptTermsHighFreq\n"
      "p=8&x=\\\\\ta\\tb\\nc\\rd\t5\t5\t6\t100\t0.3\t1.7976931348623157e+308\t"
      "0.30000000000000004\t6.222222222222222\tconceptTermsLowFreq\n",
      table);
}

// Replaced whole, also by a shorter table; a file that cannot be written
// is named.
TEST(ScoresTable, ReplacesTheWholeFile) {
  TempDir dir;
  const std::string path = dir.file("scores.tsv");
  write_file(path, std::string(10000, 'x'));
  write_scores_table(path, {});
  EXPECT_EQ("article\tterm\tk\tn_t\tn_a\tN\texpected\tg2\tnpmi\tlift\tband\n",
            read_file(path));
  const std::string missing = dir.file("no/such/dir/scores.tsv");
  try {
    write_scores_table(missing, {});
    ADD_FAILURE() << "written";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(0u, std::string(e.what()).find("cannot write score table '" +
                                             missing + "'"))
        << e.what();
  }
}

}  // namespace
}  // namespace chains
