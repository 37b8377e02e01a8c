#include "phrases/colloc.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unordered_set>

#include "phrases/language_data.h"
#include "phrases/stop_words.h"
#include "phrases/utf8.h"
#include "phrases/word_tokenizer.h"

namespace phrases {
namespace {

constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;

uint64_t hash_bytes(std::string_view s) {
  uint64_t h = s.size() * kGolden;
  const char* p = s.data();
  size_t n = s.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    h = (h ^ v) * kGolden;
    h ^= h >> 32;
  }
  if (n != 0) {
    uint64_t v = 0;
    std::memcpy(&v, p, n);
    h = (h ^ v) * kGolden;
    h ^= h >> 32;
  }
  h *= 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 33);
}

// Interns tokens as dense ids in order of first appearance and counts them.
// Open addressing with the high hash bits kept beside the id, so a probe
// seldom has to compare the strings themselves.
class WordTable {
 public:
  WordTable() : slots_(1024, Slot{kEmpty, 0}), mask_(1023) {}

  uint32_t add(std::string_view w) {
    const uint64_t h = hash_bytes(w);
    const auto tag = static_cast<uint32_t>(h >> 32);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.id == kEmpty) {
        if (words.size() >= kEmpty - 1) {
          throw std::length_error("too many distinct words");
        }
        s = {static_cast<uint32_t>(words.size()), tag};
        words.push_back(w);
        counts.push_back(1);
        if (words.size() * 2 > slots_.size()) grow();
        return static_cast<uint32_t>(words.size() - 1);
      }
      if (s.tag == tag && words[s.id] == w) {
        ++counts[s.id];
        return s.id;
      }
    }
  }

  std::vector<std::string_view> words;
  std::vector<uint64_t> counts;

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint32_t id;
    uint32_t tag;
  };

  void grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{kEmpty, 0});
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.id == kEmpty) continue;
      size_t i = hash_bytes(words[s.id]) & mask_;
      while (slots_[i].id != kEmpty) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  size_t mask_;
};

// Counts of adjacent (first, second) id pairs in a flat open-addressing table
// keyed by both ids packed into one 64-bit word.
class PairTable {
 public:
  struct Slot {
    uint64_t key;
    uint64_t count;
  };
  static constexpr uint64_t kEmpty = UINT64_MAX;

  PairTable() { resize(1 << 12); }

  void add(uint32_t a, uint32_t b) {
    const uint64_t key = uint64_t{a} << 32 | b;
    for (size_t i = index(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.key == key) {
        ++s.count;
        return;
      }
      if (s.key == kEmpty) {
        s = {key, 1};
        // Keep the load at or below 5/8: short probes, modest memory.
        if (++size_ * 8 > slots_.size() * 5) grow();
        return;
      }
    }
  }

  const std::vector<Slot>& slots() const { return slots_; }
  void release() { std::vector<Slot>().swap(slots_); }

 private:
  size_t index(uint64_t key) const { return (key * kGolden) >> shift_; }

  void resize(size_t capacity) {
    slots_.assign(capacity, Slot{kEmpty, 0});
    mask_ = capacity - 1;
    shift_ = 64 - std::countr_zero(capacity);
  }

  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    resize(old.size() * 2);
    for (const Slot& s : old) {
      if (s.key == kEmpty) continue;
      size_t i = index(s.key);
      while (slots_[i].key != kEmpty) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  int shift_ = 0;
  size_t size_ = 0;
};

double term(double observed, double expected) {
  return observed > 0 ? observed * std::log(observed / expected) : 0.0;
}

}  // namespace

double log_likelihood(uint64_t n, uint64_t ca, uint64_t cb, uint64_t total) {
  const double o11 = static_cast<double>(n);
  const double o12 = static_cast<double>(ca - n);
  const double o21 = static_cast<double>(cb - n);
  const double o22 = static_cast<double>(total - ca - cb + n);
  const double a = static_cast<double>(ca);
  const double b = static_cast<double>(cb);
  const double N = static_cast<double>(total);
  return 2 * (term(o11, a * b / N) + term(o12, a * (N - b) / N) +
              term(o21, (N - a) * b / N) + term(o22, (N - a) * (N - b) / N));
}

Collocations find_colloc(std::string_view text, const SentenceModel& model) {
  WordTable words;
  PairTable pairs;
  uint64_t total = 0;
  bool have_prev = false;
  uint32_t prev = 0;
  for (std::string_view sentence : split_sentences(text, model)) {
    WordTokenizer tokenizer(sentence);
    std::string_view token;
    while (tokenizer.next(&token)) {
      const uint32_t id = words.add(token);
      ++total;
      if (have_prev) pairs.add(prev, id);
      prev = id;
      have_prev = true;
    }
  }

  // The word filter depends on the word alone: decide it once per word.
  const std::unordered_set<std::string_view> stop_set(stop.begin(), stop.end());
  std::vector<bool> kept(words.words.size());
  for (size_t id = 0; id < kept.size(); ++id) {
    const std::string_view w = words.words[id];
    kept[id] = count_code_points(w) >= 3 && stop_set.count(w) == 0;
  }

  Collocations result;
  for (const PairTable::Slot& s : pairs.slots()) {
    if (s.key == PairTable::kEmpty) continue;
    const auto a = static_cast<uint32_t>(s.key >> 32);
    const auto b = static_cast<uint32_t>(s.key);
    if (!kept[a] || !kept[b]) continue;
    if (words.words[b].find(words.words[a]) != std::string_view::npos) continue;
    result.ranked.push_back(
        {log_likelihood(s.count, words.counts[a], words.counts[b], total), a,
         b});
  }
  pairs.release();
  std::sort(result.ranked.begin(), result.ranked.end(),
            [](const Collocation& x, const Collocation& y) {
              if (x.score != y.score) return x.score > y.score;
              if (x.first != y.first) return x.first < y.first;
              return x.second < y.second;
            });
  result.words = std::move(words.words);
  return result;
}

Collocations find_colloc(std::string_view text) {
  const std::filesystem::path model =
      std::filesystem::path(language_data_dir()) / kSentenceModelFileName;
  return find_colloc(text, load_sentence_model(model.string()));
}

}  // namespace phrases
