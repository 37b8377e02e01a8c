#include "phrases/buildphrase.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "base/append_file.h"
#include "base/read_file.h"
#include "base/replace_file.h"
#include "phrases/clean.h"
#include "phrases/existing_lines.h"
#include "phrases/score_table.h"

namespace phrases {
namespace {

std::string megabytes(size_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return buf;
}

// What goes into the lists, and which ranked pairs (by index) went into at
// least one of them.
struct ListTexts {
  std::string phrases;
  std::string synonyms;
  std::vector<size_t> rows;
  size_t phrase_lines = 0;
  size_t synonym_lines = 0;
};

// Every line; `rows` only when a score table needs them.
ListTexts all_lines(const Collocations& coll, bool with_rows) {
  ListTexts texts;
  std::tie(texts.phrases, texts.synonyms) = coll_format(coll);
  if (with_rows) {
    texts.rows.resize(coll.ranked.size());
    std::iota(texts.rows.begin(), texts.rows.end(), size_t{0});
  }
  texts.phrase_lines = texts.synonym_lines = coll.ranked.size();
  return texts;
}

// The lines of `coll` that the lists do not hold yet, each list judged on
// its own.
ListTexts new_lines(const Collocations& coll, const ExistingLines& phrase_list,
                    const ExistingLines& synonym_list) {
  ListTexts texts;
  std::string line;
  for (size_t i = 0; i < coll.ranked.size(); ++i) {
    const Collocation& c = coll.ranked[i];
    line.assign(coll.first(c)).append(1, ' ').append(coll.second(c));
    const size_t phrase_size = line.size();
    const bool new_phrase = !phrase_list.contains(line);
    line.append(1, ',').append(coll.first(c)).append(coll.second(c));
    const bool new_synonym = !synonym_list.contains(line);
    if (new_synonym) {
      texts.synonyms.append(line).append(1, '\n');
      ++texts.synonym_lines;
    }
    if (new_phrase) {
      texts.phrases.append(line, 0, phrase_size).append(1, '\n');
      ++texts.phrase_lines;
    }
    if (new_phrase || new_synonym) texts.rows.push_back(i);
  }
  return texts;
}

// Whether the file at `path` is a regular file whose last byte is not a
// line end, so that text appended to it would run on in its last line.
bool ends_inside_a_line(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in || in.tellg() <= 0) return false;
  in.seekg(-1, std::ios::end);
  return in.get() != '\n';
}

// Appends `text` and closes the file; with `close_line`, first ends a last
// line left without its line end (a hand-edited list).
void append_list(base::AppendFile* file, const std::string& path,
                 std::string_view text, bool close_line) {
  if (close_line && !text.empty() && ends_inside_a_line(path)) {
    file->append("\n");
  }
  file->append(text);
  file->close();
}

uint64_t file_size(const std::string& path) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

// Fails before anything is opened when the score table would replace one
// of the lists.
void check_score_table(const std::string& scores, const std::string& fsyn,
                       const std::string& fphrase) {
  if (scores.empty()) return;
  namespace fs = std::filesystem;
  std::error_code table_ec;
  const fs::path table = fs::weakly_canonical(scores, table_ec);
  for (const std::string& list : {fsyn, fphrase}) {
    std::error_code list_ec;
    const fs::path other = fs::weakly_canonical(list, list_ec);
    if (!table_ec && !list_ec && table == other) {
      throw std::runtime_error("score table '" + scores + "' is the list '" +
                               list + "': give --scores a file of its own");
    }
  }
  base::check_replaceable(scores, "score table");
}

std::string summary(const BuildResult& r, const std::string& fsyn,
                    const std::string& fphrase, bool skip_existing) {
  if (!skip_existing) {
    return "wrote " + std::to_string(r.pairs) + " pairs to " + fsyn + " and " +
           fphrase;
  }
  return "wrote " + std::to_string(r.synonym_lines) + " of " +
         std::to_string(r.pairs) + " pairs to " + fsyn + " and " +
         std::to_string(r.phrase_lines) + " to " + fphrase +
         " (the others were listed already)";
}

}  // namespace

std::pair<std::string, std::string> coll_format(const Collocations& coll) {
  size_t phrase_size = 0;
  for (const Collocation& c : coll.ranked) {
    phrase_size += coll.first(c).size() + coll.second(c).size() + 2;
  }
  std::string phrases;
  std::string synonyms;
  phrases.reserve(phrase_size);
  synonyms.reserve(phrase_size * 2);
  for (const Collocation& c : coll.ranked) {
    const std::string_view a = coll.first(c);
    const std::string_view b = coll.second(c);
    phrases.append(a).append(1, ' ').append(b).append(1, '\n');
    synonyms.append(a).append(1, ' ').append(b).append(1, ',');
    synonyms.append(a).append(b).append(1, '\n');
  }
  return {std::move(phrases), std::move(synonyms)};
}

BuildResult findandfile(std::string_view string, const std::string& fsyn,
                        const std::string& fphrase,
                        const std::vector<std::string>& stop,
                        const std::string& language_dir,
                        const BuildOptions& options, const StageFn& stage) {
  check_score_table(options.scores_file, fsyn, fphrase);
  std::optional<ExistingLines> old_syn;
  std::optional<ExistingLines> old_phrase;
  if (options.skip_existing) {
    old_syn.emplace(read_list_text(fsyn, "synonym list"));
    old_phrase.emplace(read_list_text(fphrase, "phrase list"));
  }
  base::AppendFile syn(fsyn, "synonym list");
  base::AppendFile phrase(fphrase, "phrase list");
  const LanguageData language{stop, load_english_sentence_model(language_dir)};
  const Collocations coll =
      find_colloc(string, language, stage, options.colloc);
  if (stage) stage("writing " + std::to_string(coll.ranked.size()) + " pairs");
  const ListTexts texts = options.skip_existing
                              ? new_lines(coll, *old_phrase, *old_syn)
                              : all_lines(coll, !options.scores_file.empty());
  if (!options.scores_file.empty()) {
    base::replace_file(options.scores_file, score_table(coll, texts.rows),
                       "score table");
  }
  append_list(&syn, fsyn, texts.synonyms, options.skip_existing);
  append_list(&phrase, fphrase, texts.phrases, options.skip_existing);
  const BuildResult result{coll.ranked.size(), texts.phrase_lines,
                           texts.synonym_lines, file_size(fsyn)};
  if (stage) stage(summary(result, fsyn, fphrase, options.skip_existing));
  return result;
}

BuildResult parsefileandcolloc(const std::string& filename,
                               const std::string& fsyn,
                               const std::string& fphrase,
                               const std::vector<std::string>& stop,
                               const std::string& language_dir,
                               const BuildOptions& options,
                               const StageFn& stage) {
  base::InputFile corpus(filename, "corpus");
  if (stage) stage("reading " + filename);
  std::string text = corpus.read_all();
  if (stage) stage("cleaning " + megabytes(text.size()));
  size_t bad_offset = 0;
  if (!clean_corpus(&text, &bad_offset)) {
    try {
      base::throw_not_utf8(filename, "corpus", bad_offset);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(std::string(e.what()) +
                               "\n  (convert it to UTF-8 first, for example "
                               "with iconv -f latin1 -t utf-8)");
    }
  }
  return findandfile(text, fsyn, fphrase, stop, language_dir, options, stage);
}

}  // namespace phrases
