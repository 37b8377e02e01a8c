// Kernels of buildphrase: cleaning a corpus, tokenizing text, finding
// collocations, and the one pass over a corpus file that the command runs.
//
// The corpus is the file named by SEARCH_VOCAB_BENCH_CORPUS, or else the
// sample corpus repeated to 16 MB.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/read_file.h"
#include "phrases/clean.h"
#include "phrases/colloc.h"
#include "phrases/corpus_counts.h"
#include "phrases/language_data.h"
#include "phrases/word_tokenizer.h"

namespace {

const std::string& corpus() {
  static const std::string text = [] {
    const char* path = std::getenv("SEARCH_VOCAB_BENCH_CORPUS");
    if (path != nullptr) return base::read_file(path, "corpus");
    const std::string sample =
        base::read_file(SOURCE_DIR "/examples/sample-corpus.txt", "corpus");
    std::string t;
    while (t.size() < (16u << 20)) t += sample;
    return t;
  }();
  return text;
}

const std::string& cleaned() {
  static const std::string text = [] {
    std::string t = corpus();
    size_t bad = 0;
    if (!phrases::clean_corpus(&t, &bad)) std::abort();
    return t;
  }();
  return text;
}

// The corpus as a file, which is how the command reads it: the file named by
// SEARCH_VOCAB_BENCH_CORPUS as it is, or else the text of `corpus()` written
// once to a temporary file, removed at exit.
class CorpusFile {
 public:
  CorpusFile() {
    if (const char* named = std::getenv("SEARCH_VOCAB_BENCH_CORPUS")) {
      path_ = named;
      return;
    }
    temp_ = std::filesystem::temp_directory_path() /
            ("search-vocab-bench-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(temp_, std::ios::binary) << corpus();
    path_ = temp_.string();
  }
  CorpusFile(const CorpusFile&) = delete;
  CorpusFile& operator=(const CorpusFile&) = delete;
  ~CorpusFile() {
    if (!temp_.empty()) std::filesystem::remove(temp_);
  }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path temp_;
};

const std::string& corpus_path() {
  static const CorpusFile file;
  return file.path();
}

// `count_corpus` as the command calls it; the argument is the number of
// threads, 0 for the command's own choice.
void BM_CountCorpus(benchmark::State& state) {
  const std::string& path = corpus_path();
  const phrases::CorpusPass pass{.threads =
                                     static_cast<size_t>(state.range(0))};
  uint64_t bytes = 0;
  for (auto _ : state) {
    base::InputFile file(path, "corpus");
    bytes = file.regular_size().value_or(0);
    phrases::TokenCounts counts;
    size_t bad = 0;
    if (!phrases::count_corpus(&file, pass, &counts, &bad)) std::abort();
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CountCorpus)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_CleanCorpus(benchmark::State& state) {
  corpus();  // read outside the timed loop
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = corpus();
    state.ResumeTiming();
    size_t bad = 0;
    benchmark::DoNotOptimize(phrases::clean_corpus(&text, &bad));
  }
  state.SetBytesProcessed(state.iterations() * corpus().size());
}
BENCHMARK(BM_CleanCorpus)->Unit(benchmark::kMillisecond);

void BM_FindColloc(benchmark::State& state) {
  const phrases::LanguageData language{
      phrases::load_stop(SOURCE_DIR "/data/langdata"),
      phrases::load_english_sentence_model(SOURCE_DIR "/data/langdata")};
  for (auto _ : state) {
    benchmark::DoNotOptimize(phrases::find_colloc(cleaned(), language));
  }
  state.SetBytesProcessed(state.iterations() * cleaned().size());
}
BENCHMARK(BM_FindColloc)->Unit(benchmark::kMillisecond);

// Raw text, one line to a sentence: punctuation, capitals and quotes reach
// the tokenizer's slower paths, which cleaned text never does.
void BM_TokenizeRawText(benchmark::State& state) {
  const std::string& text = corpus();
  for (auto _ : state) {
    size_t tokens = 0;
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      phrases::WordTokenizer tokenizer(
          std::string_view(text).substr(start, end - start));
      std::string_view token;
      while (tokenizer.next(&token)) ++tokens;
      start = end + 1;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_TokenizeRawText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
