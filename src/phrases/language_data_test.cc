#include "phrases/language_data.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/temp_dir.h"

namespace phrases {
namespace {

TEST(LoadStop, LowerCasesEntriesAndSkipsCommentsAndBlankLines) {
  testsupport::TempDir dir;
  testsupport::write_file(dir.path() / kStopWordsFileName,
                          "# comment\n\nThe\n  AND \r\n"
                          "\xc4\xb0stanbul\n"           // İstanbul
                          "\xce\xa3\xce\x91\xce\xa3\n"  // ΣΑΣ
                          "the\n# the end");
  const std::vector<std::string> stop = load_stop(dir.path().string());
  const std::vector<std::string> expected = {
      "the",
      "and",
      "i\xcc\x87stanbul",          // full mapping, no locale: i + U+0307
      "\xcf\x83\xce\xb1\xcf\x82",  // final sigma
      "the",
  };
  EXPECT_EQ(expected, stop);
}

// Entries are tokens as the tokenizer makes them from cleaned text: lower
// case letters, and apostrophes for the enclitics ("n't").
TEST(LoadStop, ShipsAListWithoutEmptyOrUpperCaseEntries) {
  const std::vector<std::string> stop = load_stop(LANGDATA_SOURCE_DIR);
  EXPECT_GT(stop.size(), 100u);
  for (const std::string& w : stop) {
    EXPECT_FALSE(w.empty());
    for (char c : w) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '\'') << w;
  }
}

TEST(LoadStop, FailsNamingTheFileWhenItIsMissingOrNotUtf8) {
  testsupport::TempDir empty;
  testsupport::TempDir bad;
  testsupport::write_file(bad.path() / kStopWordsFileName, "ok\n\xff\n");
  for (const testsupport::TempDir* dir : {&empty, &bad}) {
    try {
      load_stop(dir->path().string());
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string::npos,
                std::string(e.what()).find(dir->file(kStopWordsFileName)))
          << e.what();
    }
  }
}

}  // namespace
}  // namespace phrases
