/*
 * Turns a text into two line-based lists of its collocations, phrases and synonyms, and appends
 * them to files. A corpus file is read whole, cleaned in place and passed to the search; the
 * ranked pairs are formatted in memory and only then written. Both lists are opened before the
 * search, so a path that cannot be opened fails before the long work. Errors surface as
 * exceptions, and an empty `stage` turns progress reports off.
 */
#include "phrases/phrase_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "phrases/clean.h"
#include "phrases/text_file.h"

namespace phrases {
namespace {

// A list file open for appending. Closing is explicit so that its failure is
// reported; the destructor only cleans up after an earlier error.
class AppendFile {
 public:
  // Without O_TRUNC earlier content stays, so a second run adds its pairs after those of the
  // first. `what` is kept as a bare pointer and must outlive the object.
  AppendFile(const std::string& path, const char* what)
      : path_(path),
        what_(what),
        fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                   0666)) {
    if (fd_ < 0) fail("cannot open", errno);
  }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  void append(std::string_view text) {
    // write() may take fewer bytes than asked, so the loop drops what went out and sends the rest;
    // an interrupted call is repeated.
    while (!text.empty()) {
      const ssize_t put = ::write(fd_, text.data(), text.size());
      if (put < 0) {
        if (errno == EINTR) continue;
        fail("cannot write", errno);
      }
      text.remove_prefix(static_cast<size_t>(put));
    }
  }

  void close() {
    const int fd = fd_;
    // Cleared first so that, when fail() throws, the destructor does not close the same descriptor
    // again.
    fd_ = -1;
    if (::close(fd) != 0) fail("cannot close", errno);
  }

 private:
  [[noreturn]] void fail(const char* action, int err) const {
    throw std::runtime_error(std::string(action) + " " + what_ + " '" + path_ +
                             "': " + std::strerror(err));
  }

  std::string path_;
  const char* what_;
  int fd_;
};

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
  // "sales report" takes 13 bytes as a phrase line and 25 as "sales report,salesreport"; twice the
  // phrase size gives 26, enough to avoid regrowth.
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
                 const std::string& fphrase, const StageFn& stage) {
  AppendFile syn(fsyn, "synonym list");
  AppendFile phrase(fphrase, "phrase list");
  const Collocations coll = find_colloc(string, stage);
  const size_t pairs = coll.ranked.size();
  if (stage) stage("writing " + std::to_string(pairs) + " pairs");
  const auto [phrase_text, synonym_text] = coll_format(coll);
  // The synonym list is finished first, so an error on the phrase list leaves these lines in
  // place.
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
                        const std::string& fphrase, const StageFn& stage) {
  InputFile corpus(filename, "corpus");
  if (stage) stage("reading " + filename);
  std::string text = corpus.read_all();
  if (stage) stage("cleaning " + megabytes(text.size()));
  size_t bad_offset = 0;
  if (!clean_corpus(&text, &bad_offset)) {
    try {
      // Caught only to add the conversion hint; the search below must not be reached with rejected
      // text.
      throw_not_utf8(filename, "corpus", bad_offset);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(std::string(e.what()) +
                               "\n  (convert it to UTF-8 first, for example "
                               "with iconv -f latin1 -t utf-8)");
    }
  }
  findandfile(text, fsyn, fphrase, stage);
}

}  // namespace phrases
