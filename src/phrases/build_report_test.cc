#include "phrases/build_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <string>

namespace phrases {
namespace {

const report::Table* table_named(const report::Page& page,
                                 const std::string& title) {
  for (const report::Section& s : page.sections) {
    for (const report::Table& t : s.tables) {
      if (t.title == title) return &t;
    }
  }
  return nullptr;
}

BuildFigures written_all(const Collocations& coll) {
  BuildFigures f{.corpus = "c.txt", .synonym_list = "s", .phrase_list = "p"};
  f.written.resize(coll.ranked.size());
  std::iota(f.written.begin(), f.written.end(), size_t{0});
  return f;
}

// A joined form the corpus spells as one word, and a high score from one
// or two sightings, are put up for review; a pair seen often is not.
TEST(BuildReport, PutsUpPairsForReview) {
  std::string text = "we need less noise. needless to say. ";
  for (int i = 0; i < 5; ++i) text += "sales report. ";
  const Collocations coll = find_colloc(text, LanguageData{{}, {}});
  const report::Page page = build_report(coll, written_all(coll));
  const report::Table* review = table_named(page, "To review");
  ASSERT_NE(nullptr, review);
  std::string rules;
  for (const auto& row : review->rows) rules += row[1] + " (" + row[2] + ")\n";
  EXPECT_NE(std::string::npos,
            rules.find("need less,needless (the joined form is a word of the "
                       "corpus)"))
      << rules;
  EXPECT_NE(std::string::npos,
            rules.find("less noise,lessnoise (a high score from 1 sighting)"))
      << rules;
  EXPECT_EQ(std::string::npos, rules.find("sales report")) << rules;
  EXPECT_EQ(review->rows.size(), review->total);
}

// The best pairs are capped, with the total stated; the filter chart shows
// the ranking's own tallies.
TEST(BuildReport, CapsTheBestPairsAndShowsTheTallies) {
  std::string text;
  for (int i = 0; i < 150; ++i) {
    text += "word" + std::to_string(i) + " other" + std::to_string(i) + ". ";
  }
  const CollocOptions options{.top = 120};
  const Collocations coll =
      find_colloc(text, LanguageData{{}, {}}, nullptr, options);
  BuildFigures figures = written_all(coll);
  figures.options = options;
  const report::Page page = build_report(coll, figures);
  const report::Table* best = table_named(page, "Best written pairs");
  ASSERT_NE(nullptr, best);
  EXPECT_EQ(report::kMaxRows, best->rows.size());
  EXPECT_EQ(120u, best->total);
  const report::Chart& filters = page.sections[1].charts[0];
  EXPECT_EQ(coll.tally.pairs, filters.bars[0].value);
  EXPECT_EQ(coll.tally.candidates, filters.bars[1].value);
  EXPECT_EQ(120, filters.bars[5].value);
  EXPECT_FALSE(filters.bars[5].muted);  // --top was given
  EXPECT_TRUE(filters.bars[2].muted);   // --min-count was not
}

// Each bar of the filter chart shows its own filter's tally. Here the score
// filter drops "query report" (G² 0.44) and the attraction filter then drops
// "report sales", seen once where twice was expected (G² 1.03).
TEST(BuildReport, ShowsWhatEachFilterKeptInItsOwnBar) {
  const std::string text =
      "sales report. sales report. sales report. sales report. sales report. "
      "sales report. report sales. query parser. parser query report.";
  const CollocOptions options{.min_score = 0.5, .attraction = true};
  const Collocations coll =
      find_colloc(text, LanguageData{{}, {}}, nullptr, options);
  BuildFigures figures = written_all(coll);
  figures.options = options;
  const report::Page page = build_report(coll, figures);
  const report::Chart& filters = page.sections[1].charts[0];
  std::string bars;
  for (const report::Bar& b : filters.bars) {
    bars += b.label + ": " + b.value_text + (b.muted ? " (pale)\n" : "\n");
  }
  EXPECT_EQ(
      "counted: 12\n"
      "words and exclude list: 5\n"
      "count ≥ 0: 5 (pale)\n"
      "score ≥ 0.50: 4\n"
      "attraction: 3\n"
      "top all: 3 (pale)\n"
      "not in the lists yet: 3 (pale)\n",
      bars);
}

// The cut-off drawn on the score chart is the lowest score written: with
// --skip-existing the pairs the lists held are ranked but not written.
TEST(BuildReport, DrawsTheLowestScoreWritten) {
  std::string text;
  for (int i = 0; i < 5; ++i) text += "sales report. ";
  text += "data source. rare pair. ";
  const Collocations coll = find_colloc(text, LanguageData{{}, {}}, nullptr,
                                        {.score_histogram = true});
  ASSERT_LT(1u, coll.ranked.size());
  BuildFigures figures = written_all(coll);
  figures.written = {0};  // only the best pair was new
  const report::Page page = build_report(coll, figures);
  const report::Chart& scores = page.sections[1].charts[1];
  char expected[64];
  std::snprintf(expected, sizeof expected, "lowest written score %.2f",
                coll.ranked[0].score);
  EXPECT_EQ(expected, scores.cut_label);
  figures.written.clear();
  EXPECT_EQ("", build_report(coll, figures).sections[1].charts[1].cut_label);
}

}  // namespace
}  // namespace phrases
