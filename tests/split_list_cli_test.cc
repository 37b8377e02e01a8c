// The split-list command of the built binary, on real files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/binary_test.h"

namespace {

// The part files of "p" in `dir`, in order, joined by '|'.
std::string parts_in(const fs::path& dir) {
  std::string out;
  // Counts up from 1 and stops at the first missing number, so a part beyond a gap isn't seen. The
  // fixed "p-00" prefix fits the three-digit names only up to p-009.
  for (int n = 1; fs::exists(dir / ("p-00" + std::to_string(n) + ".txt"));
       ++n) {
    out += (n > 1 ? "|" : "") +
           read_file(dir / ("p-00" + std::to_string(n) + ".txt"));
  }
  return out;
}

// Each list, cut at a bound of 8 bytes: the parts written, the attribute
// printed, and the parts joined give the list back.
TEST(SplitList, CutsAtLineEndsAndPrintsTheSynonymsAttribute) {
  // Sizes count line-end bytes. In the first case 4 + 4 = 8 just fits one part; in the second 5 +
  // 4 = 9 forces a cut. "abcde,f\n" fills a part alone, and "\r\n" makes 5 + 5 = 10. The "# c"
  // line would fit in the first part (4 + 4), yet is expected to move on with the line below it. A
  // last line without a newline counts only its own bytes: 4 + 1 + 3 = 8 stays whole, 4 + 5 = 9 is
  // cut. An empty list still prints one name.
  const struct {
    std::string list;
    std::string parts;
    std::string printed;
  } cases[] = {
      {"a,b\nc,d\n", "a,b\nc,d\n", "p-001.txt\n"},
      {"a,bc\nd,e\n", "a,bc\n|d,e\n", "p-001.txt,p-002.txt\n"},
      {"abcde,f\ng,h\n", "abcde,f\n|g,h\n", "p-001.txt,p-002.txt\n"},
      {"a,b\r\nc,d\r\n", "a,b\r\n|c,d\r\n", "p-001.txt,p-002.txt\n"},
      {"a,b\n# c\nc,d\n", "a,b\n|# c\nc,d\n", "p-001.txt,p-002.txt\n"},
      {"a,b\n\nc,d", "a,b\n\nc,d", "p-001.txt\n"},
      {"a,b\nc,def", "a,b\n|c,def", "p-001.txt,p-002.txt\n"},
      {"", "", "p-001.txt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    TempDir dir;
    write_file(dir.path() / "syn.txt", c.list);
    const RunResult r =
        run_binary(kBinary, {"split-list", "--max-bytes", "8", "syn.txt", "p"},
                   dir.path());
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_EQ(c.printed, r.out);
    const std::string parts = parts_in(dir.path());
    EXPECT_EQ(c.parts, parts);
    std::string joined = parts;
    // No list in the table holds a '|', so erasing them removes only what parts_in put between
    // parts.
    std::erase(joined, '|');
    EXPECT_EQ(c.list, joined);
  }
}

// A list far larger than a part, cut at the default bound: the parts
// join to it byte for byte, and the names printed leave out the directory.
TEST(SplitList, RejoinsALargeListByteForByte) {
  TempDir dir;
  fs::create_directory(dir.path() / "conf");
  std::string list = "# generated\n";
  // Two parts of at most 1,000,000 bytes can't hold 2,500,000, and the lines are short enough to
  // fill parts almost fully, so exactly three are expected. Every seventh line, starting with the
  // first, ends in "\r\n", which mixes both line ends in one list.
  for (int i = 0; list.size() < 2'500'000; ++i) {
    list += "multi word " + std::to_string(i) + ",multiword" +
            std::to_string(i) + (i % 7 ? "\n" : "\r\n");
  }
  write_file(dir.path() / "syn.txt", list);
  const RunResult r =
      run_binary(kBinary, {"split-list", "syn.txt", "conf/p"}, dir.path());
  // Stops the test here on failure, since the loop below reads parts that a failed run may not
  // have left.
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("p-001.txt,p-002.txt,p-003.txt\n", r.out);
  std::string joined;
  for (const char* name : {"p-001.txt", "p-002.txt", "p-003.txt"}) {
    const std::string part = read_file(dir.path() / "conf" / name);
    EXPECT_LE(part.size(), 1'000'000u);
    // A part ending in anything but a newline would mean that a line was split across two parts.
    EXPECT_EQ('\n', part.back());
    joined += part;
  }
  // Compared as a bool so that a mismatch doesn't print megabytes of text.
  EXPECT_TRUE(joined == list);
}

// Failures leave every file as it was; a usage error names OUTPREFIX.
TEST(SplitList, WritesNothingWhenALineIsTooLongOrOutprefixIsUnusable) {
  const std::string usage =
      "usage: search-vocab split-list [--max-bytes N] [--data-dir DIR] LIST "
      "OUTPREFIX\nSee 'search-vocab split-list --help'.\n";
  // The third line, "long,line\n", is 10 bytes with its newline. The two lines before it would
  // fill a part of 8, so the first case shows that the whole list is checked before anything is
  // written. In the last case each line of p-001.txt is 4 bytes and fits the bound, which leaves
  // the clash of input and output as the only reason to fail.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--max-bytes", "8", "syn.txt", "p"},
       1,
       "search-vocab: error: LIST 'syn.txt' line 3: 10 bytes, more than the 8 "
       "a part may hold; nothing was written: raise "
       "--max-bytes or shorten the line\n"},
      {{"syn.txt", "sub/"},
       2,
       "search-vocab: split-list: OUTPREFIX 'sub/' ends in no file name: give "
       "it as [DIR/]NAME, such as conf/synonyms\n" +
           usage},
      {{"syn.txt", "a,b"},
       2,
       "search-vocab: split-list: OUTPREFIX 'a,b' holds a comma, which would "
       "split the part names in Solr's synonyms attribute: give a name "
       "without one\n" +
           usage},
      {{"syn.txt", "missing/p"},
       1,
       "search-vocab: error: cannot write part file 'missing/p-001.txt': No "
       "such file or directory\n"},
      {{"p-001.txt", "p", "--max-bytes", "4"},
       1,
       "search-vocab: error: LIST 'p-001.txt' and part file 'p-001.txt' are "
       "one file: give each a file of its own\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    TempDir dir;
    write_file(dir.path() / "syn.txt", "a,b\nc,d\nlong,line\n");
    // Stands where the first part would go under the prefix "p", so an overwrite would show in its
    // content.
    write_file(dir.path() / "p-001.txt", "o,p\nq,r\n");
    std::vector<std::string> args = {"split-list"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = run_binary(kBinary, args, dir.path());
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ("", r.out);
    // Also shows that no p-002.txt appeared, as a second part would add a '|' to the text.
    EXPECT_EQ("o,p\nq,r\n", parts_in(dir.path()));
  }
}

// Parts of an earlier, longer split are named on stderr and kept.
TEST(SplitList, ReportsStalePartsWithoutDeletingThem) {
  TempDir dir;
  write_file(dir.path() / "syn.txt", "a,b\n");
  // Numbers 2 and 12 leave a gap, so the search for leftovers must not end at the first missing
  // number.
  write_file(dir.path() / "p-002.txt", "old,two\n");
  write_file(dir.path() / "p-012.txt", "old,twelve\n");
  const RunResult r =
      run_binary(kBinary, {"split-list", "syn.txt", "p"}, dir.path());
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("p-001.txt\n", r.out);
  EXPECT_EQ(
      "search-vocab: warning: 'p-002.txt' is left from an earlier, longer "
      "split (this one wrote 1 part): delete it if nothing names it\n"
      "search-vocab: warning: 'p-012.txt' is left from an earlier, longer "
      "split (this one wrote 1 part): delete it if nothing names it\n",
      r.err);
  // parts_in ends at the missing p-003.txt, so p-012.txt needs the separate check below.
  EXPECT_EQ("a,b\n|old,two\n", parts_in(dir.path()));
  EXPECT_EQ("old,twelve\n", read_file(dir.path() / "p-012.txt"));
}

}  // namespace
