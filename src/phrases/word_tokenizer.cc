#include "phrases/word_tokenizer.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <span>

#include "base/ascii.h"
#include "base/utf8.h"

namespace phrases {
namespace {

constexpr std::string_view kOpenQuote = "``";
constexpr std::string_view kCloseQuote = "''";

bool iends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         base::iequals(s.substr(s.size() - suffix.size()), suffix);
}

struct Fused {
  std::string_view word;
  size_t cut;
};

constexpr Fused kFused[] = {
    {"cannot", 3}, {"gimme", 3}, {"gonna", 3}, {"gotta", 3}, {"lemme", 3},
    {"wanna", 3},  {"'tis", 2},  {"'twas", 2}, {"d'ye", 1},  {"more'n", 4},
};

bool is_single_token_char(char c) {
  switch (c) {
    case '?':
    case '!':
    case ';':
    case '@':
    case '#':
    case '$':
    case '%':
    case '&':
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case '<':
    case '>':
      return true;
    default:
      return false;
  }
}

bool is_closing_token(std::string_view t) {
  return t == ")" || t == "]" || t == "}" || t == ">" || t == kCloseQuote ||
         t == "\xE2\x80\x9D" || t == "\xC2\xBB" || t == "\xE2\x80\xBA";
}

// Typographic double quotes and guillemets, which stand alone.
size_t quote_mark_len(std::string_view word, size_t i) {
  static constexpr std::string_view kMarks[] = {
      "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\x9E",  // “ ” „
      "\xC2\xAB",     "\xC2\xBB",                      // « »
      "\xE2\x80\xB9", "\xE2\x80\xBA",                  // ‹ ›
  };
  for (std::string_view m : kMarks) {
    if (word.substr(i, m.size()) == m) return m.size();
  }
  return 0;
}

// A stretch of a word: a punctuation token, or the text between such
// tokens ("plain"), whose apostrophes are still to be split.
struct Piece {
  std::string_view text;
  bool plain;
};

// A punctuation token found in a word: its length there (0 for none) and,
// for a normalised quotation mark, the text that stands for it.
struct Punct {
  size_t len;
  std::string_view as;
};

size_t run_length(std::string_view word, size_t at, char c) {
  size_t end = at;
  while (end < word.size() && word[end] == c) ++end;
  return end - at;
}

bool comma_splits(std::string_view word, size_t i) {
  return !(i > 0 && base::is_ascii_digit(word[i - 1]) && i + 1 < word.size() &&
           base::is_ascii_digit(word[i + 1]));
}

bool colon_splits(std::string_view word, size_t i) {
  return !(i + 1 < word.size() && base::is_ascii_digit(word[i + 1]));
}

// The punctuation token that starts at `word[i]`. `opening`: only
// punctuation stands before it in the word.
Punct punct_at(std::string_view word, size_t i, bool opening) {
  const char c = word[i];
  if (is_single_token_char(c)) return {1, {}};
  if (c == '"') return {1, opening ? kOpenQuote : kCloseQuote};
  if (c == '`') return {run_length(word, i, '`'), {}};
  if (c == '-') {
    const size_t len = run_length(word, i, '-');
    return {len >= 2 ? len : 0, {}};
  }
  if (c == '.') {
    const size_t len = run_length(word, i, '.');
    return {len >= 3 ? len : 0, {}};
  }
  if (c == ',') return {comma_splits(word, i) ? 1u : 0u, {}};
  if (c == ':') return {colon_splits(word, i) ? 1u : 0u, {}};
  return {quote_mark_len(word, i), {}};
}

// Cuts `word` into punctuation tokens and the plain pieces between them.
std::vector<Piece> cut_punctuation(std::string_view word) {
  std::vector<Piece> pieces;
  size_t start = 0;  // of the current plain piece
  bool seen_plain = false;
  size_t i = 0;
  while (i < word.size()) {
    const Punct p = punct_at(word, i, i == start && !seen_plain);
    if (p.len == 0) {
      i += base::char_len_at(word, i);
      continue;
    }
    if (i > start) {
      pieces.push_back({word.substr(start, i - start), true});
      seen_plain = true;
    }
    pieces.push_back({p.as.empty() ? word.substr(i, p.len) : p.as, false});
    i += p.len;
    start = i;
  }
  if (start < word.size()) pieces.push_back({word.substr(start), true});
  return pieces;
}

// Splits the full stop that ends the last plain piece, behind which only
// closing brackets and quotes may stand, into a token of its own; a piece
// that is only a full stop, or ends in two, stays whole.
void split_final_full_stop(std::vector<Piece>* pieces) {
  size_t k = pieces->size();
  while (k > 0 && !(*pieces)[k - 1].plain &&
         is_closing_token((*pieces)[k - 1].text)) {
    --k;
  }
  if (k == 0 || !(*pieces)[k - 1].plain) return;
  const std::string_view t = (*pieces)[k - 1].text;
  if (t.size() < 2 || t.back() != '.' || t[t.size() - 2] == '.') return;
  (*pieces)[k - 1].text = t.substr(0, t.size() - 1);
  pieces->insert(pieces->begin() + static_cast<std::ptrdiff_t>(k),
                 Piece{t.substr(t.size() - 1), false});
}

// Word endings split off in two passes, at most one each, as the Treebank
// tokenizer does: the second pass looks only at what the first left.
constexpr std::string_view kFirstPassEndings[] = {"'s", "'m", "'d", "'"};
constexpr std::string_view kSecondPassEndings[] = {"'ll", "'re", "'ve", "n't"};

// Takes the first of `endings` that ends `*stem` (in any case) after a
// character other than an apostrophe off `*stem` and returns it; returns an
// empty view when none does.
std::string_view take_ending(std::string_view* stem,
                             std::span<const std::string_view> endings) {
  for (std::string_view e : endings) {
    const size_t n = stem->size();
    if (n > e.size() && iends_with(*stem, e) &&
        (*stem)[n - e.size() - 1] != '\'') {
      const std::string_view ending = stem->substr(n - e.size());
      stem->remove_suffix(e.size());
      return ending;
    }
  }
  return {};
}

// Appends `word` to `*tokens`, cut in two when it is a fused form.
void split_fused(std::string_view word, std::vector<std::string_view>* tokens) {
  const size_t cut = fused_form_cut(word);
  if (cut != 0) tokens->push_back(word.substr(0, cut));
  tokens->push_back(word.substr(cut));
}

void split_enclitics(std::string_view piece,
                     std::vector<std::string_view>* tokens) {
  std::string_view stem = piece;
  const std::string_view outer = take_ending(&stem, kFirstPassEndings);
  const std::string_view inner = take_ending(&stem, kSecondPassEndings);
  split_fused(stem, tokens);
  if (!inner.empty()) tokens->push_back(inner);
  if (!outer.empty()) tokens->push_back(outer);
}

}  // namespace

bool WordTokenizer::next(std::string_view* token) {
  if (pending_pos_ < pending_.size()) {
    *token = pending_[pending_pos_++];
    return true;
  }
  pending_.clear();
  pending_pos_ = 0;
  const char* const data = text_.data();
  const size_t n = text_.size();
  for (;;) {
    size_t len = 1;
    for (;;) {
      while (pos_ < n && data[pos_] == ' ') ++pos_;
      if (pos_ >= n) return false;
      if (base::is_ascii_letter(data[pos_]) ||
          !base::unicode_space_at(text_, pos_, &len))
        break;
      pos_ += len;
    }
    const size_t start = pos_;
    bool plain = true;
    bool apostrophes_only = true;  // as in cleaned text
    for (;;) {
      pos_ = base::letter_run_end(data + pos_, data + n) - data;
      if (pos_ >= n) break;
      const auto b = static_cast<unsigned char>(data[pos_]);
      if (base::unicode_space_at(text_, pos_, &len)) break;
      plain = false;
      apostrophes_only &= b == '\'';
      ++pos_;
    }
    const std::string_view word = text_.substr(start, pos_ - start);
    word_ = word;
    if (plain) {
      const size_t cut = fused_form_cut(word);
      if (cut == 0) {
        *token = word;  // the common case: nothing to split
        return true;
      }
      pending_.push_back(word.substr(0, cut));
      pending_.push_back(word.substr(cut));
    } else if (apostrophes_only) {
      split_apostrophes(word, &pending_);
    } else {
      size_t rest = pos_;
      while (rest < n && base::unicode_space_at(text_, rest, &len)) rest += len;
      split_word(word, rest >= n);
    }
    if (!pending_.empty()) {
      *token = pending_[pending_pos_++];
      return true;
    }
  }
}

void WordTokenizer::split_word(std::string_view word, bool last_in_sentence) {
  std::vector<Piece> pieces = cut_punctuation(word);
  if (last_in_sentence) split_final_full_stop(&pieces);
  for (const Piece& p : pieces) {
    if (p.plain) {
      split_apostrophes(p.text, &pending_);
    } else {
      pending_.push_back(p.text);
    }
  }
}

// A word of at most seven bytes, lower-cased, and its length in one
// integer: the fused forms are looked for in most words of four to six
// letters, and ten comparisons of integers cost far less than ten of
// strings.
constexpr uint64_t packed_lower(std::string_view word) {
  uint64_t key = uint64_t{word.size()} << 56;
  for (size_t i = 0; i < word.size(); ++i) {
    const auto c = static_cast<unsigned char>(base::ascii_lower(word[i]));
    key |= uint64_t{c} << (8 * i);
  }
  return key;
}

size_t fused_form_cut_slow(std::string_view word) {
  static constexpr auto kKeys = [] {
    std::array<uint64_t, std::size(kFused)> keys{};
    for (size_t i = 0; i < keys.size(); ++i) {
      keys[i] = packed_lower(kFused[i].word);
    }
    return keys;
  }();
  if (word.size() > 7) return 0;
  const uint64_t key = packed_lower(word);
  for (size_t i = 0; i < kKeys.size(); ++i) {
    if (kKeys[i] == key) return kFused[i].cut;
  }
  return 0;
}

void split_apostrophes(std::string_view piece,
                       std::vector<std::string_view>* tokens) {
  size_t start = 0;
  size_t i = 0;
  while (i < piece.size()) {
    if (piece[i] != '\'' || i + 1 >= piece.size() || piece[i + 1] != '\'') {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < piece.size() && piece[end] == '\'') ++end;
    if (i > start) split_enclitics(piece.substr(start, i - start), tokens);
    tokens->push_back(i == 0 ? kOpenQuote : kCloseQuote);
    start = i = end;
  }
  if (start < piece.size()) split_enclitics(piece.substr(start), tokens);
}

}  // namespace phrases
