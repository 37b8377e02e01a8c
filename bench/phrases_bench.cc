// Kernels of buildphrase: cleaning a corpus, tokenizing text and finding
// collocations.
//
// The corpus is the file named by SEARCH_VOCAB_BENCH_CORPUS, or else the
// sample corpus repeated to 16 MB.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "base/read_file.h"
#include "phrases/clean.h"
#include "phrases/colloc.h"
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
