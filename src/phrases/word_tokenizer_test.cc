#include "phrases/word_tokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace phrases {
namespace {

// Tokens joined by "|", so a whole case compares as one string.
std::string tokens(std::string_view sentence) {
  WordTokenizer tokenizer(sentence);
  std::string out;
  std::string_view t;
  while (tokenizer.next(&t)) {
    if (!out.empty()) out += '|';
    out += t;
  }
  return out;
}

struct Case {
  std::string_view in;
  std::string_view out;
};

// The tokens of cleaned text by `CleanedTokenizer`, in the same form; a
// token that starts a word two or more spaces after the one before has a
// "_" in front.
std::string cleaned_tokens(std::string_view text) {
  CleanedTokenizer tokenizer;
  std::string out;
  tokenizer.tokenize(text, [&out](std::string_view t, bool joined) {
    if (!out.empty()) out += '|';
    if (!joined) out += '_';
    out += t;
  });
  return out;
}

bool is_cleaned(std::string_view text) {
  return text.find_first_not_of("abcdefghijklmnopqrstuvwxyz' ") ==
         std::string_view::npos;
}

// Cleaned text must come out of both tokenizers alike.
void check(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->in);
    EXPECT_EQ(c->out, tokens(c->in));
    if (is_cleaned(c->in)) {
      std::string unmarked = cleaned_tokens(c->in);
      std::erase(unmarked, '_');
      EXPECT_EQ(c->out, unmarked);
    }
  }
}

TEST(WordTokenizer, SplitsCleanedWordsByTheTreebankRules) {
  const Case cases[] = {
      {"it's", "it|'s"},
      {"i'm", "i|'m"},
      {"she'd", "she|'d"},
      {"we'll", "we|'ll"},
      {"they're", "they|'re"},
      {"you've", "you|'ve"},
      {"don't", "do|n't"},
      {"can't", "ca|n't"},
      {"users'", "users|'"},
      {"cannot", "can|not"},
      {"gimme", "gim|me"},
      {"gonna", "gon|na"},
      {"gotta", "got|ta"},
      {"lemme", "lem|me"},
      {"wanna", "wan|na"},
      {"'tis", "'t|is"},
      {"'twas", "'t|was"},
      {"o'clock", "o'clock"},
      {"'hello", "'hello"},
      {"'quoted'", "'quoted|'"},
      {"o'clock's", "o'clock|'s"},
      // Spaces never belong to a token.
      {"", ""},
      {"     ", ""},
      {"  search   index  ", "search|index"},
      {"i don't know", "i|do|n't|know"},
      // Fused forms only as whole words.
      {"cannots", "cannots"},
      {"wannabe", "wannabe"},
      {"xcannot", "xcannot"},
      // A byte past the form, even one that reads as nothing, makes it
      // another word.
      {std::string_view("d'ye\0", 5), std::string_view("d'ye\0", 5)},
      {std::string_view("gonna\0", 6), std::string_view("gonna\0", 6)},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(WordTokenizer, SettlesTheCasesTheRulesLeaveOpen) {
  const Case cases[] = {
      // Stacked enclitics: at most one of 's 'm 'd ' comes off, then at
      // most one of 'll 're 've n't from what is left.
      {"isn't's", "is|n't|'s"},
      {"don't'", "do|n't|'"},
      {"we'll's", "we|'ll|'s"},
      {"WON'T'D", "WO|N'T|'D"},
      {"we'll've", "we'll|'ve"},
      {"wouldn't've", "wouldn't|'ve"},
      {"it's's", "it's|'s"},
      {"it's'", "it's|'"},
      {"i'm'd", "i'm|'d"},
      {"isn't's'", "isn't's|'"},
      {"y'all'll've", "y'all'll|'ve"},
      // A fused form is cut once the enclitics are off, when it is all
      // that is left.
      {"cannot's", "can|not|'s"},
      {"cannot'", "can|not|'"},
      {"'tis'", "'t|is|'"},
      {"gonna've", "gon|na|'ve"},
      {"wanna've's", "wan|na|'ve|'s"},
      {"cannot'll've", "cannot'll|'ve"},
      // Rare fused forms.
      {"d'ye", "d|'ye"},
      {"more'n", "more|'n"},
      // Other apostrophes stay inside the token.
      {"rock'n'roll", "rock'n'roll"},
      {"rock'n", "rock'n"},
      {"a'b'c", "a'b'c"},
      // An enclitic or a final apostrophe needs something before it.
      {"'s", "'s"},
      {"n't", "n't"},
      {"'ll", "'ll"},
      {"'", "'"},
      {"x'n't", "x'n't"},
      // Two or more apostrophes are a quotation mark.
      {"''quoted''", "``|quoted|''"},
      {"it''s", "it|''|s"},
      {"''", "``"},
      {"'''", "``"},
      {"end'''", "end|''"},
      {"a''b''c", "a|''|b|''|c"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(WordTokenizer, MatchesEncliticsAndFusedFormsInAnyCase) {
  const Case cases[] = {
      {"DON'T", "DO|N'T"}, {"It'S", "It|'S"},   {"Cannot", "Can|not"},
      {"WANNA", "WAN|NA"}, {"'Twas", "'T|was"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(WordTokenizer, SeparatesPunctuationInOtherText) {
  const Case cases[] = {
      {"He said \"hello,\" then left.", "He|said|``|hello|,|''|then|left|."},
      {"(see here)", "(|see|here|)"},
      {"Costs $5 & more; really?", "Costs|$|5|&|more|;|really|?"},
      {"1,000 items: at 10:30", "1,000|items|:|at|10:30"},
      {"wait... what", "wait|...|what"},
      {"a--b", "a|--|b"},
      {"e.g. this", "e.g.|this"},
      {"Done.)", "Done|.|)"},
      {"It is 3.14.", "It|is|3.14|."},
      {"\xe2\x80\x9csmart\xe2\x80\x9d quotes",
       "\xe2\x80\x9c|smart|\xe2\x80\x9d|quotes"},
      {"caf\xc3\xa9\xc2\xa0"
       "au\xe2\x80\x83lait",
       "caf\xc3\xa9|au|lait"},
      {"users' guide.", "users|'|guide|."},
      {"Isn't it?", "Is|n't|it|?"},
      {"`code`", "`|code|`"},
      {"<tag>", "<|tag|>"},
      {"...", "..."},
      {".", "."},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(WordTokenizer, NeverYieldsEmptyTokensOrSpaces) {
  const std::string_view inputs[] = {
      "'' ' '''' x'' ''x",
      "\"\" \"a\" (\"\")",
      "-- --- ---- .. .... ,,",
      "a.b. c.d.",
      "?!?! ;; @@",
      "\xe2\x80\x83\xe3\x80\x80 x \xc2\x85",
  };
  for (std::string_view in : inputs) {
    SCOPED_TRACE(in);
    WordTokenizer tokenizer(in);
    std::string_view t;
    while (tokenizer.next(&t)) {
      EXPECT_FALSE(t.empty());
      EXPECT_EQ(std::string_view::npos, t.find(' '));
    }
  }
}

TEST(CleanedTokenizer, MarksWordsAfterAGapAndGivesTheSameInPieces) {
  const std::string text = "  it's  a test cannot''s   x don't  ";
  const std::string expected = "it|'s|_a|test|can|not|''|s|_x|do|n't";
  // The first token is marked too: a gap before it is what counts.
  EXPECT_EQ("_" + expected, cleaned_tokens(text));
  for (size_t cut = 1; cut < text.size(); ++cut) {
    if (text[cut - 1] != ' ') continue;
    SCOPED_TRACE(text.substr(0, cut) + "|" + text.substr(cut));
    // In pieces to one tokenizer, and to two that are then joined.
    CleanedTokenizer one;
    CleanedTokenizer first;
    CleanedTokenizer second;
    std::string out;
    const auto add = [&out](std::string_view t, bool joined) {
      out += joined ? "|" : "|_";
      out += t;
    };
    one.tokenize(std::string_view(text).substr(0, cut), add);
    one.tokenize(std::string_view(text).substr(cut), add);
    EXPECT_EQ("|_" + expected, out);
    first.tokenize(std::string_view(text).substr(0, cut), [](auto, bool) {});
    second.tokenize(std::string_view(text).substr(cut), [](auto, bool) {});
    first.follow_with(second);
    for (const CleanedTokenizer* t : {&one, &first}) {
      EXPECT_EQ(2u, t->leading_spaces());
      EXPECT_EQ(2u, t->trailing_spaces());
    }
  }
}

TEST(CleanedTokenizer, CountsSpacesOfATextWithoutWords) {
  CleanedTokenizer first;
  CleanedTokenizer second;
  first.tokenize("   ", [](auto, bool) { ADD_FAILURE(); });
  second.tokenize("  ", [](auto, bool) { ADD_FAILURE(); });
  EXPECT_EQ(3u, first.leading_spaces());
  EXPECT_EQ(3u, first.trailing_spaces());
  first.follow_with(second);
  EXPECT_EQ(5u, first.leading_spaces());
  EXPECT_EQ(5u, first.trailing_spaces());
}

}  // namespace
}  // namespace phrases
