/*
 * Cuts text into sentences by visiting each run of full stops, question marks and exclamation
 * marks and deciding whether it ends one. The splitter weighs the run itself, the word before it
 * and the word after it, using abbreviations and sentence starters loaded from a model file.
 * Results are views into the caller's text, which must outlive them.
 */
#include "phrases/sentence_splitter.h"

#include <cstring>
#include <stdexcept>

#include "base/ascii.h"
#include "base/read_file.h"
#include "base/text_lines.h"
#include "base/utf8.h"

namespace phrases {
namespace {

bool is_space_at(std::string_view text, size_t pos) {
  size_t len = 0;
  return base::unicode_space_at(text, pos, &len);
}

size_t skip_space(std::string_view text, size_t pos) {
  while (pos < text.size() && is_space_at(text, pos)) {
    pos += base::char_len_at(text, pos);
  }
  return pos;
}

// Steps back by whole characters, since a Unicode space can take several bytes.
std::string_view trim_end(std::string_view s) {
  while (!s.empty()) {
    const base::Utf8Char c = base::decode_utf8_before_or_fffd(s, s.size());
    if (!base::is_unicode_space(c.cp)) break;
    s.remove_suffix(static_cast<size_t>(c.len));
  }
  return s;
}

// Straight quotes count as both openers and closers, because the character does not tell which
// side it stands on.
bool is_opener(char c) {
  return c == '(' || c == '[' || c == '{' || c == '"' || c == '\'' || c == '`';
}

bool is_closer(char c) {
  return c == ')' || c == ']' || c == '}' || c == '"' || c == '\'';
}

// Lower-cased ASCII form of a word without the punctuation around it.
std::string word_type(std::string_view w) {
  while (!w.empty() && is_opener(w.front())) w.remove_prefix(1);
  std::string t(w);
  for (char& c : t) c = base::ascii_lower(c);
  return t;
}

// Meant for a single run(): the cached search positions only move forward. It keeps a view and a
// reference, so text and model must outlive it.
class Splitter {
 public:
  Splitter(std::string_view text, const SentenceModel& model)
      : text_(text), model_(model) {}

  // `start` marks the open sentence and `pos` where the search resumes; a rejected mark moves only
  // `pos`, so the sentence goes on through it.
  std::vector<std::string_view> run() {
    std::vector<std::string_view> out;
    size_t start = skip_space(text_, 0);
    size_t pos = start;
    while (true) {
      const size_t mark = next_terminator(pos);
      if (mark == std::string_view::npos) break;
      size_t end = mark;
      bool strong = false;
      while (end < text_.size() &&
             (text_[end] == '.' || text_[end] == '?' || text_[end] == '!')) {
        strong |= text_[end] != '.';
        ++end;
      }
      // Measured before closers are taken in, so the stop in `end.")` still counts as a run of
      // one.
      const size_t run = end - mark;
      while (end < text_.size() && is_closer(text_[end])) ++end;
      pos = end;
      // A mark with text right behind it, as in "3.14", ends nothing.
      if (end < text_.size() && !is_space_at(text_, end)) continue;
      // Any ? or ! in the run is enough. Several full stops, as in "Wait...", need a capitalised
      // word next, while a single one is judged by the word before it.
      const bool boundary = strong || (run > 1 ? next_is_capitalised(end)
                                               : full_stop_ends(mark, end));
      if (!boundary) continue;
      out.push_back(text_.substr(start, end - start));
      start = skip_space(text_, end);
      pos = start;
    }
    // Picks up text after the last boundary, including a final mark that was turned down, as
    // "etc." at the very end can be.
    const std::string_view last = trim_end(text_.substr(start));
    if (!last.empty()) out.push_back(last);
    return out;
  }

 private:
  // memchr per character keeps the scan fast on long texts with no
  // sentence-ending characters at all, the common case for cleaned corpora.
  size_t next_terminator(size_t from) {
    size_t best = std::string_view::npos;
    // Each mark is searched again only once `from` has passed its cached hit. A cached npos is
    // final, so a mark that no longer occurs costs one scan to the end, not one per call. This
    // holds only while `from` never decreases.
    for (int i = 0; i < 3; ++i) {
      if (!searched_[i] ||
          (next_[i] != std::string_view::npos && next_[i] < from)) {
        searched_[i] = true;
        const void* hit = from < text_.size()
                              ? std::memchr(text_.data() + from, ".?!"[i],
                                            text_.size() - from)
                              : nullptr;
        next_[i] = hit ? static_cast<const char*>(hit) - text_.data()
                       : std::string_view::npos;
      }
      if (next_[i] < best) best = next_[i];
    }
    return best;
  }

  std::string_view next_word(size_t end) const {
    const size_t from = skip_space(text_, end);
    size_t to = from;
    while (to < text_.size() && !is_space_at(text_, to)) {
      to += base::char_len_at(text_, to);
    }
    return text_.substr(from, to - from);
  }

  // Openers are skipped, so `("Then` counts as capitalised. False at the end of the text and for
  // capitals outside ASCII.
  bool next_is_capitalised(size_t end) const {
    std::string_view w = next_word(end);
    while (!w.empty() && is_opener(w.front())) w.remove_prefix(1);
    return !w.empty() && base::is_ascii_upper(w.front());
  }

  // The word before the stop is an abbreviation if it is one ASCII letter ("J."), has an inner
  // full stop ("e.g.") or is in the model. Any other word ends the sentence, even before a
  // lower-case word.
  bool full_stop_ends(size_t mark, size_t end) const {
    size_t from = mark;
    while (from > 0 && !is_space_at(text_, from - 1)) --from;
    const std::string type = word_type(text_.substr(from, mark - from));
    const bool abbreviation = type.size() == 1
                                  ? base::is_ascii_letter(type[0])
                                  : (type.find('.') != std::string::npos ||
                                     model_.abbreviations.count(type) != 0);
    if (!abbreviation) return true;
    // After an abbreviation the next word must be both capitalised and a known starter: with "the"
    // listed, "e.g. The" splits but "J. Smith" does not unless "smith" is listed too.
    return next_is_capitalised(end) &&
           model_.sentence_starters.count(word_type(next_word(end))) != 0;
  }

  std::string_view text_;
  const SentenceModel& model_;
  size_t next_[3] = {};
  bool searched_[3] = {};
};

}  // namespace

// Section headers must match exactly and come before any entry; any other line starting with '['
// is an error.
SentenceModel load_sentence_model(const std::string& path) {
  const std::string text = base::read_utf8_file(path, "sentence model");
  SentenceModel model;
  std::unordered_set<std::string>* section = nullptr;
  for (const base::TextLine& line : base::text_lines(text)) {
    if (line.text == "[abbreviations]") {
      section = &model.abbreviations;
    } else if (line.text == "[sentence-starters]") {
      section = &model.sentence_starters;
    } else if (line.text.front() == '[' || section == nullptr) {
      throw std::runtime_error("sentence model '" + path + "', line " +
                               std::to_string(line.number) +
                               ": expected [abbreviations] or "
                               "[sentence-starters], got '" +
                               std::string(line.text) + "'");
    } else {
      // Stored in the same form that full_stop_ends() looks up, so case in the model file does not
      // matter.
      section->insert(word_type(line.text));
    }
  }
  return model;
}

std::vector<std::string_view> split_sentences(std::string_view text,
                                              const SentenceModel& model) {
  return Splitter(text, model).run();
}

}  // namespace phrases
