/*
 * Checks corpus cleaning against tables of inputs and exact outputs, and checks that a text cut at
 * a permitted place cleans to the same result piece by piece. Most cases go through one helper
 * that cleans its own copy of the input; the test of malformed UTF-8 calls the cleaner directly,
 * since it needs the failure and its offset. Outputs are compared space for space, because
 * neighbouring spaces are not merged and their number shows where each replaced stretch ended.
 */
#include "phrases/clean.h"

#include <gtest/gtest.h>

#include <string>

namespace phrases {
namespace {

// Takes the text by value, so the in-place cleaning leaves the caller's string alone. A decoding
// failure is recorded without stopping the test, and the string returned is then unspecified.
std::string clean(std::string text) {
  size_t bad = 0;
  EXPECT_TRUE(clean_corpus(&text, &bad)) << "bad byte at " << bad;
  return text;
}

// In "e.g. this" the stretch "e.g." runs up to the whitespace and becomes one space, and the
// copied U+0020 makes two. In "end. Next" nothing but whitespace follows the point, so the word
// stays and the point alone is replaced.
TEST(CleanCorpus, ReplacesEachMatchWithOneSpace) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"Hello World", "hello world"},
      {"well-known co-op", "well known co op"},
      {"e.g. this", "  this"},
      {"end. Next", "end  next"},
      // Every closer ends its word; the word before it stays.
      {"end: next", "end  next"},
      {"end! next", "end  next"},
      {"end? next", "end  next"},
      {"end, next", "end  next"},
      {"end; next", "end  next"},
      {"end) next", "end  next"},
      {"end.Next word", "  word"},
      {"a -b c", "a  c"},
      {"-abc def", " abc def"},
      {"use --force now", "use  force now"},
      {"a--b c", "a  c"},
      {"don't stop", "don't stop"},
      {"don\u2019t stop", "  stop"},
      {"say \"hello\" now", "say    now"},
      {"(see here)", "  here "},
      {"caf\u00e9 au lait", "  au lait"},
      {"Release 11 of x11 and abc123xyz", "release    of    and    "},
      {"tab\there\nnew line", "tab here new line"},
      {"wait... what?!", "   "},
      {"snake_case and/or R&D", "     "},
      {"non\u00a0breaking", "non breaking"},
      {"a,b c, d", "  c  d"},
      {"x '-y z", "x   z"},
      {"Users' guide, 'quoted' words", "users  guide   quoted  words"},
      {"\ufeffHello world", "  world"},
      {"\u212aelvin scale", "  scale"},
      // Edges of the scan itself.
      {"", ""},
      {"   ", "   "},
      {"abc", "abc"},
      {"end.", "end "},
      {"x-", "x "},
      {"-", " "},
      {"'-", " "},
      {"a-", "a "},
      {"(", " "},
      {"abc(", " "},
      {"ab)cd ef", "  ef"},
      {"')x", "  "},
      {"x) y", "x  y"},
      {"\x01word", " "},
      {"4 2", "   "},
      {"\U0001F600 ok", "  ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, clean(c.in));
  }
}

// An apostrophe stays only with letters on both sides in its word, or
// opening 'tis and 'twas; every other one is a quotation mark and blanked.
TEST(CleanCorpus, BlanksApostrophesUsedAsQuotationMarks) {
  // Apostrophes are judged after the other replacements: "don't.x" first loses "t.x" and becomes
  // "don' ", and the apostrophe, now without a letter after it, turns into the second space of
  // "don  ".
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      // Quoted words.
      {"Click 'Save changes' to keep the edits.",
       "click  save changes  to keep the edits "},
      {"'git diff'", " git diff "},
      {"say 'x' now", "say  x  now"},
      {"'", " "},
      {"a ' b", "a   b"},
      // Contractions stay whole; the tokenizer splits them.
      {"don't it's we'll o'clock", "don't it's we'll o'clock"},
      {"rock'n'roll isn't's", "rock'n'roll isn't's"},
      {"'Tis the season, 'twas not", "'tis the season  'twas not"},
      {"'tisn't 'tis' x'tis", " tisn't 'tis  x'tis"},
      {"it's' done", "it's  done"},
      // Possessives of plurals lose the apostrophe, as in Solr.
      {"users' guide", "users  guide"},
      {"the boss' desk", "the boss  desk"},
      // Stacked quotes, and quotes beside other marks.
      {"''quoted''", "  quoted  "},
      {"\"'Save'\"", "  save  "},
      {"''Twas", " 'twas"},
      {"a''b", "a''b"},
      {"('x')", "  x  "},
      // Next to hyphens.
      {"'well-known'", " well known "},
      {"co-'op'", "co  op "},
      {"don't-stop", "don't stop"},
      {"x '-y z", "x   z"},
      {"''-y z", "   z"},
      {"'-'", "  "},
      // An apostrophe whose letters are blanked after it closes its word.
      {"don't.x", "don  "},
      {"don'tx_y", "don  "},
      {"'caf\u00e9'", "   "},
      // Typographic quotes are marked characters and take their word along.
      {"\u2018Save\u2019 it", "   it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, clean(c.in));
  }
}

TEST(CleanCorpus, ReadsLineEndsInUniversalMode) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\r\nb", "a b"},
      {"a\rb", "a b"},
      {"a\n\rb", "a  b"},
      {"a\r\n\r\nb", "a  b"},
      {"end.\r\nNext", "end  next"},
      {"x\r\n-y z", "x  z"},
      {"x\r-y z", "x  z"},
      {"a.\r", "a  "},
      {"\r", " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, clean(c.in));
    std::string lf;
    for (size_t i = 0; i < c.in.size(); ++i) {
      if (c.in[i] != '\r') {
        // A CR before an LF is dropped, as the LF copied next stands for both; any other CR, even
        // at the very end, becomes an LF. So "a\n\rb" holds two line ends and cleans to two
        // spaces.
        lf += c.in[i];
      } else if (i + 1 == c.in.size() || c.in[i + 1] != '\n') {
        lf += '\n';
      }
    }
    EXPECT_EQ(clean(lf), clean(c.in));
  }
}

TEST(CleanCorpus, TreatsExactlyTheUnicodeWhitespaceAsSpace) {
  const char* const spaces[] = {
      "\t",     "\n",     "\v",     "\f",     "\r",     "\x1c",   "\x1d",
      "\x1e",   "\x1f",   "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001",
      "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
      "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000",
  };
  for (const char* s : spaces) {
    SCOPED_TRACE(s);
    EXPECT_EQ("ab cd", clean(std::string("ab") + s + "cd"));
    // The point must see whitespace after it to be replaced alone, giving two spaces. Were the
    // character not whitespace, the whole of "ab.", the character and "cd." would collapse into
    // one.
    EXPECT_EQ("ab  cd ", clean(std::string("ab.") + s + "cd."));
  }
  EXPECT_EQ("ab cd", clean("ab cd"));
  // These are marked characters, not whitespace, so the letters on both sides go with them.
  for (const char* s : {"\u200b", "\u180e", "\ufeff"}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(" ", clean(std::string("ab") + s + "cd"));
  }
}

// The offset is that of the malformed sequence's first byte, not of the byte that breaks it: in
// "word \xe2\x82 x" it is 5, though the sequence fails at 7. It counts bytes of the input as
// given, so the CR LF in "fine\r\n\xfe" counts as two and the result is 6.
TEST(CleanCorpus, ReportsTheFirstByteThatIsNotUtf8) {
  const struct {
    std::string in;
    size_t offset;
  } cases[] = {
      {"abc\xff", 3},
      {"\xc3", 0},
      {"ok \xc0\xaf", 3},
      {"\xed\xa0\x80 surrogate", 0},
      {"\xf4\x90\x80\x80", 0},
      {"x\x80", 1},
      {"ab.\xff"
       "cd",
       3},
      {"e.g\xff", 3},
      {"word \xe2\x82 x", 5},
      {"caf\xc3\xa9 \xc3(", 6},
      {"fine\r\n\xfe", 6},
      {"e.g.ok\xc3 more", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    std::string text = c.in;
    size_t bad = 0;
    EXPECT_FALSE(clean_corpus(&text, &bad));
    EXPECT_EQ(c.offset, bad);
  }
}

TEST(CleanCorpus, LeavesOnlyLowerCaseLettersApostrophesAndSpaces) {
  std::string all;
  for (int c = 1; c < 128; ++c) {
    all += static_cast<char>(c);
    all += "Ab";
  }
  all += "\u00c0\u0394\u4e2d\U0001F600 tail";
  const std::string out = clean(all);
  for (char c : out) {
    EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '\'' || c == ' ') << int(c);
  }
  EXPECT_LE(out.size(), all.size());
}

TEST(CleanCut, CutsOnlyWhereCleaningThePiecesApartChangesNothing) {
  const std::string texts[] = {
      "Sales report. Sales\r\nreport -x a -b\n-c d\r\n\r\n e",
      "e.g. ok\nx.\ny (see http://x.org/a b) don't -- stop\t\n caf\xc3\xa9 "
      "\xe2\x80\x83x\n",
      "a \n b  \r c\r\n-d \u00a0- e",
  };
  for (const std::string& text : texts) {
    const std::string whole = clean(text);
    size_t cuts = 0;
    for (size_t p = 1; p < text.size(); ++p) {
      // A hyphen bars the cut because it joins the line feed before it: "x\n-y z" cleans to "x
      // z", but "x\n" and "-y z" cleaned apart would give "x  y z".
      if (!is_clean_cut(text.data(), p)) continue;
      SCOPED_TRACE(text.substr(0, p) + "|" + text.substr(p));
      const std::string first = clean(text.substr(0, p));
      // Must end the test on failure, since `back` on an empty string is undefined.
      ASSERT_FALSE(first.empty());
      EXPECT_EQ(' ', first.back());
      EXPECT_EQ(whole, first + clean(text.substr(p)));
      ++cuts;
    }
    // Keeps the loop from passing merely because no place qualified.
    EXPECT_GT(cuts, 4u) << text;
  }
}

// In "one two\n-x" offset 8 starts a hyphen, so the search falls back to 4. In "trailing " the
// only candidate is the end of the text, which is no cut, hence 0.
TEST(CleanCut, FindsTheLastPlaceToCut) {
  const struct {
    std::string text;
    size_t cut;
  } cases[] = {
      {"one two three", 8},
      {"one two\n-x", 4},
      {"a\r\nb", 3},
      {"no-place-to-cut", 0},
      {"trailing ", 0},
      {"", 0},
      {" x", 1},
      {"\r\rx", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.cut, clean_cut(c.text.data(), c.text.size()));
  }
}

}  // namespace
}  // namespace phrases
