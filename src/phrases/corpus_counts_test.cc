#include "phrases/corpus_counts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "base/utf8.h"
#include "phrases/clean.h"
#include "support/temp_dir.h"

namespace phrases {
namespace {

using testsupport::TempDir;
using testsupport::write_file;

using Pairs = std::map<std::pair<uint32_t, uint32_t>, uint32_t>;

Pairs pairs_of(const TokenCounts& c) {
  Pairs out;
  for (const PairCount& p : c.pairs) out[{p.first, p.second}] = p.count;
  return out;
}

// The counts of the whole text, cleaned in one piece.
TokenCounts reference(std::string text, bool adjacent_only) {
  size_t bad = 0;
  EXPECT_TRUE(clean_corpus(&text, &bad));
  return count_tokens(text, SentenceModel{}, adjacent_only);
}

void expect_same(const TokenCounts& expected, const TokenCounts& actual) {
  EXPECT_EQ(expected.arena, actual.arena);  // the words, in order
  EXPECT_EQ(expected.offsets, actual.offsets);
  EXPECT_EQ(expected.counts, actual.counts);
  EXPECT_EQ(expected.total, actual.total);
  EXPECT_EQ(pairs_of(expected), pairs_of(actual));
}

class CountCorpus : public testing::Test {
 protected:
  // Counts `text` from a file with `pass`; fails the test on a bad byte.
  TokenCounts count(const std::string& text, const CorpusPass& pass) {
    write_file(dir_.path() / "corpus.txt", text);
    base::InputFile corpus(dir_.file("corpus.txt"), "corpus");
    TokenCounts counts;
    size_t bad = 0;
    EXPECT_TRUE(count_corpus(&corpus, pass, &counts, &bad)) << bad;
    return counts;
  }

  TempDir dir_;
};

// Texts whose parts and blocks are cut in every kind of place: between the
// CR and LF of a line end, before hyphens that rule 3 takes along, inside
// characters of several bytes, in runs of spaces that decide adjacency, in
// lines longer than a block, and where new words appear late.
const std::string kTexts[] = {
    "",
    "   \n  ",
    "single",
    "Sales report. Sales report.\r\nOpen the sales report, then export the "
    "sales report. Export formats vary.\n",
    "a -b c\n-d e\r\n-f g \r\n h\r\ri  j   k\n\nl -- m",
    "caf\xc3\xa9 au\xe2\x80\x83lait \xe2\x80\x9cquoted\xe2\x80\x9d don't "
    "can't cannot ''quoted'' it''s users' rock'n'roll \xf0\x9f\x98\x80 end",
    "a_very_long_line_without_any_place_to_cut_it_" + std::string(300, 'x') +
        " then words\nand words again and again",
    "alpha beta gamma delta alpha beta epsilon zeta alpha beta eta theta "
    "iota kappa alpha beta lambda mu beta alpha nu xi omicron pi alpha beta",
};

TEST_F(CountCorpus, CountsAsTheWholeCleanedTextIsCountedHoweverItIsCut) {
  for (const std::string& text : kTexts) {
    for (const bool adjacent : {false, true}) {
      const TokenCounts expected = reference(text, adjacent);
      for (const size_t threads : {1, 2, 3, 7}) {
        for (const size_t block : {1, 2, 3, 5, 16, 64, 1 << 20}) {
          SCOPED_TRACE(testing::Message()
                       << text.substr(0, 40) << ", adjacent " << adjacent
                       << ", threads " << threads << ", block " << block);
          expect_same(expected, count(text, {.adjacent_only = adjacent,
                                             .threads = threads,
                                             .min_part_size = 1,
                                             .block_size = block}));
        }
      }
    }
  }
}

// Each part of these texts holds more distinct pairs than the tables start
// with, and together they hold more than the first part's table: merging
// them lays that table flat and, with more parts to come, makes it a table
// again; many pairs stand in several parts. In the larger text, a part
// brings enough pairs for them to be looked up on two threads.
TEST_F(CountCorpus, CountsEveryPairWhenThePartsOutgrowTheFirstTable) {
  const struct {
    int tokens;
    uint32_t words;
    size_t least_pairs;
  } texts[] = {{12000, 128, 8000}, {200000, 4096, 150000}};
  for (const auto& t : texts) {
    SCOPED_TRACE(testing::Message() << t.tokens << " tokens");
    std::string text;
    uint32_t state = 1;
    for (int i = 0; i < t.tokens; ++i) {
      state = state * 1103515245 + 12345;
      const uint32_t word = (state >> 8) % t.words;
      text += {'w', static_cast<char>('a' + word % 16),
               static_cast<char>('a' + word / 16 % 16),
               static_cast<char>('a' + word / 256), ' '};
    }
    const TokenCounts expected = reference(text, false);
    ASSERT_GT(expected.pairs.size(), t.least_pairs);
    for (const size_t threads : {2, 3, 7}) {
      SCOPED_TRACE(testing::Message() << "threads " << threads);
      expect_same(expected, count(text, {.threads = threads,
                                         .min_part_size = 1,
                                         .block_size = 4096}));
    }
  }
}

TEST_F(CountCorpus, ReportsTheFirstByteThatIsNotUtf8InWhicheverPart) {
  const std::string good = "plain words here and there ";
  const struct {
    std::string text;
    size_t offset;
  } cases[] = {
      {good + "\xff" + good + good, good.size()},
      {good + good + good + "x\xc3", 3 * good.size() + 1},
      // A bad byte in each part: the first one counts.
      {good + "\x80" + good + "\xfe" + good + "\xff", good.size()},
  };
  for (const auto& c : cases) {
    for (const size_t threads : {1, 3}) {
      SCOPED_TRACE(testing::Message() << c.offset << ", threads " << threads);
      ASSERT_EQ(c.offset, base::find_invalid_utf8(c.text));
      write_file(dir_.path() / "corpus.txt", c.text);
      base::InputFile corpus(dir_.file("corpus.txt"), "corpus");
      TokenCounts counts;
      size_t bad = 0;
      EXPECT_FALSE(count_corpus(
          &corpus, {.threads = threads, .min_part_size = 1, .block_size = 8},
          &counts, &bad));
      EXPECT_EQ(c.offset, bad);
    }
  }
}

TEST_F(CountCorpus, ReadsAPipeToItsEnd) {
  const std::string text = kTexts[3] + kTexts[4] + kTexts[5];
  const std::string fifo = dir_.file("fifo");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  std::thread writer([&fifo, &text] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    for (size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
      ASSERT_GT(n, 0);
      at += static_cast<size_t>(n);
    }
    ::close(fd);
  });
  base::InputFile corpus(fifo, "corpus");
  TokenCounts counts;
  size_t bad = 0;
  EXPECT_TRUE(count_corpus(&corpus,
                           {.threads = 3, .min_part_size = 1, .block_size = 7},
                           &counts, &bad));
  writer.join();
  expect_same(reference(text, false), counts);
}

// A stretch of more than 1 MiB with no place to cut it counts as text that
// cleaning removed, wherever it lies in the blocks; one of 1 MiB is counted
// as any text is. Its bytes are still checked for UTF-8.
TEST_F(CountCorpus, PassesOverAStretchTooLongToHoldAWord) {
  constexpr size_t kMiB = size_t{1} << 20;
  const std::string before = "Sales report. Open the end ";
  const std::string after = " next sales report.\r\nExport\n";
  std::string hyphened_1mib;  // with its space: words that cleaning keeps
  while (hyphened_1mib.size() < kMiB - 3) hyphened_1mib += "ab-";
  hyphened_1mib.resize(kMiB - 1);
  const struct {
    std::string name;
    std::string stretch;
    bool passed_over;
  } cases[] = {
      {"3 MiB of letters", std::string(3 * kMiB, 'x'), true},
      {"3 MiB of two-byte characters and a CR LF",
       [] {
         std::string s;
         while (s.size() < 3 * kMiB) s += "\xc3\xa9";
         return s + "\r\n";
       }(),
       true},
      {"hyphened words, 1 MiB with the space after them", hyphened_1mib, false},
      {"hyphened words, a byte more", hyphened_1mib + "c", true},
  };
  for (const auto& c : cases) {
    const std::string text = before + c.stretch + after;
    for (const bool adjacent : {false, true}) {
      const TokenCounts expected =
          reference(c.passed_over ? before + after : text, adjacent);
      for (const size_t threads : {1, 3}) {
        for (const size_t block : {5, 4096, 1 << 20, 4 << 20}) {
          SCOPED_TRACE(testing::Message()
                       << c.name << ", adjacent " << adjacent << ", threads "
                       << threads << ", block " << block);
          const TokenCounts counts = count(text, {.adjacent_only = adjacent,
                                                  .threads = threads,
                                                  .min_part_size = 1,
                                                  .block_size = block});
          expect_same(expected, counts);
          if (c.passed_over && adjacent) {
            // "end" and "next" stand apart: no pair across the stretch.
            for (const PairCount& p : counts.pairs) {
              EXPECT_FALSE(counts.word(p.first) == "end" &&
                           counts.word(p.second) == "next");
            }
          }
        }
      }
    }
  }
  const size_t at = before.size() + 2 * kMiB + 1;
  std::string bad_byte = before + std::string(3 * kMiB, 'x') + after;
  bad_byte[at] = '\xff';
  std::string cut_short = before + std::string(3 * kMiB, 'x') + after;
  cut_short[at] = '\xc3';
  for (const std::string& text : {bad_byte, cut_short}) {
    for (const size_t block : {5, 1 << 20}) {
      write_file(dir_.path() / "corpus.txt", text);
      base::InputFile corpus(dir_.file("corpus.txt"), "corpus");
      TokenCounts counts;
      size_t bad = 0;
      EXPECT_FALSE(count_corpus(&corpus, {.block_size = block}, &counts, &bad));
      EXPECT_EQ(at, bad);
    }
  }
}

}  // namespace
}  // namespace phrases
