#include "phrases/buildphrase.h"

#include <cstdio>
#include <stdexcept>

#include "base/append_file.h"
#include "base/read_file.h"
#include "phrases/clean.h"

namespace phrases {
namespace {

std::string megabytes(size_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return buf;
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

void findandfile(std::string_view string, const std::string& fsyn,
                 const std::string& fphrase,
                 const std::vector<std::string>& stop,
                 const std::string& language_dir, const StageFn& stage) {
  base::AppendFile syn(fsyn, "synonym list");
  base::AppendFile phrase(fphrase, "phrase list");
  const LanguageData language{stop, load_english_sentence_model(language_dir)};
  const Collocations coll = find_colloc(string, language, stage);
  const size_t pairs = coll.ranked.size();
  if (stage) stage("writing " + std::to_string(pairs) + " pairs");
  const auto [phrase_text, synonym_text] = coll_format(coll);
  syn.append(synonym_text);
  syn.close();
  phrase.append(phrase_text);
  phrase.close();
  if (stage) {
    stage("wrote " + std::to_string(pairs) + " pairs to " + fsyn + " and " +
          fphrase);
  }
}

void parsefileandcolloc(const std::string& filename, const std::string& fsyn,
                        const std::string& fphrase,
                        const std::vector<std::string>& stop,
                        const std::string& language_dir, const StageFn& stage) {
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
  findandfile(text, fsyn, fphrase, stop, language_dir, stage);
}

}  // namespace phrases
