/*
 * Checks how each term's best bet is chosen, how its document id is built, and how both reach the
 * XML text and then the file. Several tests share kEntries, whose scores are set by hand through
 * entry() so that ties, near misses and NaN sit at known indexes. The tests move outward from the
 * choice to the exact text, to the same text read back by a parser, and last to the file and the
 * messages sent through Progress.
 */
#include "chains/elevate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace chains {
namespace {

ScoredEntry entry(const std::string& article, const std::string& term,
                  double g2, double npmi = 0, double lift = 0) {
  ScoredEntry e;
  e.article = article;
  e.term = term;
  e.g2 = g2;
  e.npmi = npmi;
  e.lift = lift;
  return e;
}

// "restore" appears first, but its first entry is too weak for most cuts;
// ties sit between entries 2 and 3 (G²), 1 and 3 (NPMI), 0 and 4 (lift).
const std::vector<ScoredEntry> kEntries = {
    entry("p=1", "restore", 5, 0.6, 9),  entry("p=1", "backup", 40, 0.2, 2),
    entry("p=2", "backup", 80, 0.1, 3),  entry("p=3", "backup", 80, 0.2, 1.5),
    entry("p=3", "restore", 12, 0.5, 9), entry("p=4", "agent", NAN, NAN, NAN),
};

// With G² from 10 on, "restore" passes over entry 0 (5) for entry 4 (12) yet stays ahead of
// "backup", because a term's place comes from its first appearance, even in an entry below the
// cut. A cut of 80 keeps a score of exactly 80, and 80.5 leaves nothing. "agent" scores NaN, which
// compares false with every number, so even a cut of minus infinity does not let it in.
TEST(StrongestEntries, TakesEachTermsHighestScoreInTheOrderTermsFirstAppear) {
  const struct {
    ChainScore which;
    double min;
    std::vector<size_t> expected;
  } cases[] = {
      {ChainScore::kG2, 10, {4, 2}},  {ChainScore::kG2, 30, {2}},
      {ChainScore::kG2, 80, {2}},     {ChainScore::kG2, 80.5, {}},
      {ChainScore::kNpmi, 0, {0, 1}}, {ChainScore::kNpmi, 0.55, {0}},
      {ChainScore::kLift, 0, {0, 2}}, {ChainScore::kLift, -INFINITY, {0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(c.which) << " " << c.min);
    EXPECT_EQ(c.expected, strongest_entries(kEntries, c.which, c.min));
  }
}

// The key goes in without percent-encoding, so "&" and the space survive. In the last case the
// inserted key is itself "{key}" and must not be replaced again, while "{ke}" and the lone "{"
// stay plain text.
TEST(DocumentId, PutsTheKeyAsItIsWhereTheTemplateSaysKey) {
  const struct {
    std::string id_template;
    std::string key;
    std::string id;
  } cases[] = {
      {"", "p=101", "p=101"},
      {"{key}", "p=101", "p=101"},
      {"https://docs.example.com/article?{key}", "p=101&v=2 x",
       "https://docs.example.com/article?p=101&v=2 x"},
      {"{key}/{key}", "p=1", "p=1/p=1"},
      {"{ke}{key}{", "{key}", "{ke}{key}{"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.id, document_id(c.id_template, c.key)) << c.id_template;
  }
}

TEST(ElevateXml, EscapesAttributesAndLeavesOutWhatXmlCannotHold) {
  const std::vector<ScoredEntry> entries = {
      entry("p=1&v=2", "a<b & \"c\" 'd' >", 50),
      entry("p=2", "tab\there\nline\rend", 50),
      entry("p=3", "na\xc3\xafve \xe2\x82\xac \x7f", 50),
      entry("p=4", "bell\x07", 50),
      entry("p=5", "not \xff utf-8", 50),
      entry("p=6", "cut \xe2\x82", 50),
      entry("p=7", "nonchar \xef\xbf\xbe", 50),
      entry("p=8", "nonchar \xef\xbf\xbf", 50),
      // A term that XML can hold, whose strongest article's id it cannot:
      // no weaker article stands in.
      entry("p=9\x01", "agent", 60),
      entry("p=10", "agent", 55),
  };
  const ElevateXml xml =
      elevate_xml(entries, ChainScore::kG2, 30, "https://d.example/a?{key}");
  // Tab, line feed and carriage return must come out as character references, since a parser turns
  // the raw characters in an attribute into spaces.
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<elevate>\n"
      "  <query text=\"a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;\">"
      "<doc id=\"https://d.example/a?p=1&amp;v=2\"/></query>\n"
      "  <query text=\"tab&#9;here&#10;line&#13;end\">"
      "<doc id=\"https://d.example/a?p=2\"/></query>\n"
      "  <query text=\"na\xc3\xafve \xe2\x82\xac \x7f\">"
      "<doc id=\"https://d.example/a?p=3\"/></query>\n"
      "</elevate>\n",
      xml.text);
  EXPECT_EQ(3u, xml.terms);
  // These are the bell, the byte 0xFF, the cut sequence, the two noncharacters, and "agent", whose
  // entries at 60 and 55 both pass the cut of 30.
  EXPECT_EQ(6u, xml.skipped);
}

TEST(ElevateXml, IsAnEmptyElevateWhenNoTermQualifies) {
  const ElevateXml xml = elevate_xml(kEntries, ChainScore::kG2, 1000, "");
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<elevate>\n</elevate>\n",
      xml.text);
  // A term below the cut counts neither as written nor as skipped.
  EXPECT_EQ(0u, xml.terms);
  EXPECT_EQ(0u, xml.skipped);
}

// What an XML parser reads back, attribute normalisation included, is the
// term and the id as they were.
TEST(ElevateXml, ReadsBackThroughAnXmlParserAsWritten) {
  const std::vector<std::string> terms = {
      "a<b & \"c\" 'd' >", "tab\there",
      "line\nfeed",        "carriage\rreturn",
      "  two  spaces  ",   "\xc2\x85next line\xc2\xa0",
      "del\x7f",           "]]>"};
  std::vector<ScoredEntry> entries;
  for (const std::string& t : terms) entries.push_back(entry("p=1&x", t, 50));
  testsupport::TempDir dir;
  testsupport::write_file(dir.path() / "elevate.xml",
                          elevate_xml(entries, ChainScore::kG2, 0, "").text);
  // Each pair ends in a NUL because the terms themselves hold line feeds; writing encoded bytes to
  // the binary buffer keeps the locale and line-end translation out of the comparison.
  const testsupport::RunResult r = testsupport::run_binary(
      "/usr/bin/python3",
      {"-c",
       "import sys, xml.etree.ElementTree as E\n"
       "for q in E.parse(sys.argv[1]).getroot():\n"
       "  sys.stdout.buffer.write((q.get('text') + '|' + q[0].get('id') + "
       "'\\0').encode())\n",
       "elevate.xml"},
      dir.path());
  ASSERT_EQ(0, r.status) << r.err;
  std::string expected;
  for (const std::string& t : terms) expected += t + "|p=1&x" + '\0';
  EXPECT_EQ(expected, r.out);
}

TEST(WriteElevateFile, ReplacesTheFileAndTellsWhatItWroteAndLeftOut) {
  std::vector<ScoredEntry> entries = kEntries;
  // At 100 it passes both cuts below, so each case must report one term left out.
  entries.push_back(entry("p=5", "bell\x07", 100));
  const struct {
    std::optional<double> min_score;
    std::string queries;
    std::string summary;
  } cases[] = {
      // The high band's score when no least score is given.
      {std::nullopt, "<query text=\"backup\"><doc id=\"p=2\"/>", "1 best bet"},
      {10,
       "<query text=\"restore\"><doc id=\"p=3\"/></query>\n"
       "  <query text=\"backup\"><doc id=\"p=2\"/>",
       "2 best bets"},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    const std::string file = dir.file("elevate.xml");
    // The old content is all "x", so finding "<?xml" at offset 0 shows that the new text was not
    // appended to it.
    testsupport::write_file(file, std::string(10000, 'x'));
    std::vector<std::string> said;
    Progress progress;
    progress.summary = [&](const std::string& s) { said.push_back(s); };
    progress.warning = [&](const std::string& s) { said.push_back("! " + s); };
    // Without a least score the cut is 30, which "backup" (80) passes and "restore" (12) does not;
    // with 10 both pass.
    write_elevate_file({.file = file, .min_score = c.min_score}, entries,
                       ChainScore::kG2, 30, progress);
    const std::string text = testsupport::read_file(file);
    EXPECT_EQ(0u, text.find("<?xml")) << text;
    EXPECT_NE(std::string::npos, text.find(c.queries)) << text;
    // Both callbacks add to one list, so this also fixes the order: the warning comes before the
    // summary.
    EXPECT_EQ((std::vector<std::string>{
                  "! 1 term left out of " + file +
                      ": XML 1.0 cannot hold the term or its document id (a "
                      "control character, U+FFFE, U+FFFF or bytes that are "
                      "not UTF-8)",
                  "wrote " + file + " (" + c.summary + ")"}),
              said);
  }
}

TEST(WriteElevateFile, WritesNothingWithoutAFileAndFailsOnOneItCannotWrite) {
  EXPECT_NO_THROW(write_elevate_file({}, kEntries, ChainScore::kG2, 30, {}));
  testsupport::TempDir dir;
  try {
    write_elevate_file({.file = dir.file("missing/elevate.xml")}, kEntries,
                       ChainScore::kG2, 30, {});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ("cannot write elevate file '" + dir.file("missing/elevate.xml") +
                  "': No such file or directory",
              std::string(e.what()));
  }
}

}  // namespace
}  // namespace chains
