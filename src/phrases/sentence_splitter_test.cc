/*
 * Checks sentence splitting against the English model in the language data directory, and model
 * loading against small files written to a temporary directory. The splitting cases go through one
 * helper that joins the sentences with '|', so a single string comparison covers their number,
 * order and trimming. The loader tests cover section parsing, the exact error for a misplaced
 * entry, and the file name in each failure.
 */
#include "phrases/sentence_splitter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/temp_dir.h"

namespace phrases {
namespace {

SentenceModel english() {
  return load_sentence_model(std::string(LANGDATA_SOURCE_DIR) +
                             "/punkt-en.txt");
}

// Loads the model anew on each call. The inputs hold no '|' of their own, so each one in the
// result marks a sentence boundary.
std::string split(std::string_view text) {
  std::string out;
  for (std::string_view s : split_sentences(text, english())) {
    if (!out.empty()) out += '|';
    out += s;
  }
  return out;
}

TEST(SplitSentences, EndsSentencesOnlyWhereTheModelAllows) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"", ""},
      {"   \n ", ""},
      {"one two three", "one two three"},
      {"  cleaned text, no ends  ", "cleaned text, no ends"},
      {"First one. Second one? Third! Fourth",
       "First one.|Second one?|Third!|Fourth"},
      {"See e.g. the manual. Next", "See e.g. the manual.|Next"},
      {"Ask Dr. Smith. He knows.", "Ask Dr. Smith.|He knows."},
      {"Tools, files etc. The end.", "Tools, files etc.|The end."},
      {"Tools etc. and more.", "Tools etc. and more."},
      {"J. R. Smith wrote it.", "J. R. Smith wrote it."},
      {"Wait... What now?!", "Wait...|What now?!"},
      {"wait... and then", "wait... and then"},
      {"He said \"Stop.\" Then left.", "He said \"Stop.\"|Then left."},
      {"(See below.) Next one.", "(See below.)|Next one."},
      {"Version 3.14 is out. Yes", "Version 3.14 is out.|Yes"},
      {"end.Next", "end.Next"},
      {"Released in 2019. It works.", "Released in 2019.|It works."},
      {"Line one.\nLine two.", "Line one.|Line two."},
      // White space of any kind around a sentence goes; a byte that is not
      // UTF-8 is text, even right after white space.
      {"last words\xc2\xa0\xe3\x80\x80", "last words"},
      {"Done. last\xe2\x80\x83", "Done.|last"},
      {"stray \x80", "stray \x80"},
      {"stray\xc2\xa0\x80", "stray\xc2\xa0\x80"},
      {"\x80 ", "\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, split(c.in));
  }
}

TEST(LoadSentenceModel, ReadsBothSections) {
  testsupport::TempDir dir;
  // Mixed case, padding and a "\r\n" ending must all go: "Abc" is stored as "abc" and "  xyz  \r"
  // as "xyz".
  testsupport::write_file(dir.path() / "m.txt",
                          "# comment\n\n[abbreviations]\nAbc\n  xyz  \r\n"
                          "[sentence-starters]\nGo\n");
  const SentenceModel m = load_sentence_model(dir.file("m.txt"));
  EXPECT_EQ(2u, m.abbreviations.size());
  EXPECT_EQ(1u, m.abbreviations.count("abc"));
  EXPECT_EQ(1u, m.abbreviations.count("xyz"));
  EXPECT_EQ(1u, m.sentence_starters.count("go"));
  // The first "xyz." ends a sentence because the listed starter "Go" follows; the second does not,
  // as "stop" is neither capitalised nor listed.
  std::string out;
  for (std::string_view s :
       split_sentences("Abc xyz. Go on. Now xyz. stop", m)) {
    out += s;
    out += '|';
  }
  EXPECT_EQ("Abc xyz.|Go on.|Now xyz. stop|", out);
}

TEST(LoadSentenceModel, NamesTheLineOfAnEntryOutsideASection) {
  testsupport::TempDir dir;
  testsupport::write_file(dir.path() / "m.txt",
                          "# no section yet\n\n  Mr  \n[abbreviations]\n");
  try {
    load_sentence_model(dir.file("m.txt"));
    // Reached only when loading succeeds; it records a failure without throwing, so the handler
    // below is not entered.
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ("sentence model '" + dir.file("m.txt") +
                  "', line 3: expected [abbreviations] or "
                  "[sentence-starters], got 'Mr'",
              e.what());
  }
}

TEST(LoadSentenceModel, RejectsMissingAndMalformedFiles) {
  testsupport::TempDir dir;
  testsupport::write_file(dir.path() / "orphan.txt", "word\n");
  testsupport::write_file(dir.path() / "section.txt", "[other]\nword\n");
  // The byte 0xFF occurs nowhere in well-formed UTF-8, so this file fails although its section
  // header is valid.
  testsupport::write_file(dir.path() / "bytes.txt", "[abbreviations]\n\xff\n");
  // "missing.txt" is never written, which covers the absent file.
  for (const char* name :
       {"missing.txt", "orphan.txt", "section.txt", "bytes.txt"}) {
    SCOPED_TRACE(name);
    try {
      load_sentence_model(dir.file(name));
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(name))
          << e.what();
    }
  }
}

}  // namespace
}  // namespace phrases
