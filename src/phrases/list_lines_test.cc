#include "phrases/list_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "phrases/buildphrase.h"
#include "support/temp_dir.h"

namespace phrases {
namespace {

// Pairs of `words` by index, each as a collocation of `coll`.
Collocations pairs_of(const std::vector<std::string>& words,
                      const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
  Collocations coll;
  for (const std::string& w : words) {
    coll.storage.insert(coll.storage.end(), w.begin(), w.end());
  }
  size_t at = 0;
  for (const std::string& w : words) {
    coll.words.emplace_back(coll.storage.data() + at, w.size());
    at += w.size();
  }
  for (const auto& [a, b] : pairs) coll.ranked.push_back({1.0, a, b, 1});
  return coll;
}

// At most this many bytes of a line are quoted when texts differ.
constexpr size_t kQuoted = 60;

// Whether `actual` is `expected`; if not, their sizes and the first line
// where they differ. googletest's own message would diff the two texts line
// by line, which for lists of a hundred thousand lines takes gigabytes.
testing::AssertionResult same_text(std::string_view expected,
                                   std::string_view actual) {
  if (expected == actual) return testing::AssertionSuccess();
  const size_t at = std::mismatch(expected.begin(), expected.end(),
                                  actual.begin(), actual.end())
                        .first -
                    expected.begin();
  const size_t newline =
      at == 0 ? std::string_view::npos : expected.rfind('\n', at - 1);
  const size_t start = newline == std::string_view::npos ? 0 : newline + 1;
  const auto line = [&](std::string_view text) {
    const std::string_view rest = text.substr(start);
    const std::string_view whole = rest.substr(0, rest.find('\n'));
    return "\"" + std::string(whole.substr(0, kQuoted)) + "\"" +
           (whole.size() > kQuoted ? "..." : "");
  };
  return testing::AssertionFailure()
         << "expected " << expected.size() << " bytes, got " << actual.size()
         << "; line "
         << std::count(expected.begin(), expected.begin() + start, '\n') + 1
         << " differs: expected " << line(expected) << ", got " << line(actual);
}

// Appended a stretch at a time, the lists hold the same bytes as rendered
// whole, whether lines cross stretches or one outgrows a stretch.
TEST(AppendLines, WritesWhatTheWholeTextsHold) {
  const std::string huge(3 << 20, 'x');  // one line longer than a stretch
  std::vector<std::pair<uint32_t, uint32_t>> many;
  for (uint32_t i = 0; i < 120000; ++i) many.push_back({i % 3, (i + 1) % 3});
  const struct {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
  } cases[] = {
      {"no pair", {"a", "b"}, {}},
      {"one pair", {"query", "parser"}, {{0, 1}}},
      {"lines across several stretches", {"search", "index", "engine"}, many},
      {"a line longer than a stretch",
       {"short", huge},
       {{0, 1}, {1, 0}, {0, 1}}},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Collocations coll = pairs_of(c.words, c.pairs);
    const auto [phrases, synonyms] = coll_format(coll);
    for (const auto& [kind, whole] :
         {std::pair{ListKind::kPhrases, phrases},
          std::pair{ListKind::kSynonyms, synonyms}}) {
      const std::string path = dir.file("list.txt");
      testsupport::write_file(path, "old line\n");
      base::AppendFile file(path, "list");
      ASSERT_TRUE(append_lines(coll, kind, &file, std::atomic<bool>(false)));
      file.close();
      EXPECT_TRUE(
          same_text("old line\n" + whole, testsupport::read_file(path)));
    }
  }
}

// Told to stop (another list failed), it writes no further stretch.
TEST(AppendLines, StopsBeforeAStretchWhenTold) {
  std::vector<std::pair<uint32_t, uint32_t>> many(200000, {0, 1});
  const Collocations coll = pairs_of({"search", "index"}, many);
  testsupport::TempDir dir;
  const std::string path = dir.file("list.txt");
  testsupport::write_file(path, "old line\n");
  base::AppendFile file(path, "list");
  EXPECT_FALSE(
      append_lines(coll, ListKind::kSynonyms, &file, std::atomic<bool>(true)));
  file.close();
  EXPECT_TRUE(same_text("old line\n", testsupport::read_file(path)));
}

}  // namespace
}  // namespace phrases
