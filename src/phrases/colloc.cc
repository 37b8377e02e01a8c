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

// Up to the first eight bytes of `w`, zero-padded.
uint64_t prefix_of(std::string_view w) {
  uint64_t v = 0;
  std::memcpy(&v, w.data(), w.size() < 8 ? w.size() : 8);
  return v;
}

// Interns tokens as dense ids in order of first appearance and counts them.
// A slot holds a word's length and first eight bytes, which settle most
// lookups (English words are short) without touching the word itself; longer
// words are compared in full in a compact arena of the distinct words.
class WordTable {
 public:
  WordTable() : slots_(1024, Slot{0, kEmpty, 0}), mask_(1023) {}

  uint32_t add(std::string_view w) {
    if (w.size() > UINT32_MAX) throw std::length_error("word too long");
    const uint64_t prefix = prefix_of(w);
    const auto size = static_cast<uint32_t>(w.size());
    for (size_t i = hash_bytes(w) & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.id == kEmpty) return insert(&s, prefix, w);
      if (s.prefix == prefix && s.size == size &&
          (size <= 8 || word(s.id) == w)) {
        ++counts[s.id];
        return s.id;
      }
    }
  }

  std::string_view word(uint32_t id) const { return word(id, arena.data()); }

  // The word `id` in a copy of `arena` that starts at `base`.
  std::string_view word(uint32_t id, const char* base) const {
    return std::string_view(base + offsets_[id],
                            offsets_[id + 1] - offsets_[id]);
  }

  size_t size() const { return counts.size(); }

  std::vector<char> arena;
  std::vector<uint64_t> counts;

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint64_t prefix;
    uint32_t id;
    uint32_t size;
  };

  uint32_t insert(Slot* s, uint64_t prefix, std::string_view w) {
    if (counts.size() >= kEmpty - 1) {
      throw std::length_error("too many distinct words");
    }
    const auto id = static_cast<uint32_t>(counts.size());
    *s = {prefix, id, static_cast<uint32_t>(w.size())};
    arena.insert(arena.end(), w.begin(), w.end());
    offsets_.push_back(arena.size());
    counts.push_back(1);
    if (counts.size() * 2 > slots_.size()) grow();
    return id;
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{0, kEmpty, 0});
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.id == kEmpty) continue;
      size_t i = hash_bytes(word(s.id)) & mask_;
      while (slots_[i].id != kEmpty) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  size_t mask_;
  std::vector<uint64_t> offsets_ = {
      0};  // word i is arena[offsets_[i], offsets_[i+1])
};

// Counts of adjacent (first, second) id pairs in a flat open-addressing table
// of 12-byte slots. Most of the run's time goes into these counts on large
// texts, and nearly every slot access misses the cache, so callers announce a
// pair with `prefetch` some time before they `add` it.
class PairTable {
 public:
  struct Slot {
    uint32_t first;
    uint32_t second;
    uint32_t count;
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;  // never a word id

  PairTable() { resize(1 << 12); }

  void prefetch(uint32_t a, uint32_t b) const {
    __builtin_prefetch(&slots_[index(a, b)], 1);
  }

  void add(uint32_t a, uint32_t b) {
    for (size_t i = index(a, b);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.first == a && s.second == b) {
        if (++s.count == 0) throw std::length_error("pair count overflow");
        return;
      }
      if (s.first == kEmpty) {
        s = {a, b, 1};
        // Keep the load at or below 3/4: short probes, modest memory.
        if (++size_ * 4 > slots_.size() * 3) grow();
        return;
      }
    }
  }

  const std::vector<Slot>& slots() const { return slots_; }
  void release() { std::vector<Slot>().swap(slots_); }

 private:
  size_t index(uint32_t a, uint32_t b) const {
    return ((uint64_t{a} << 32 | b) * kGolden) >> shift_;
  }

  void resize(size_t capacity) {
    slots_.assign(capacity, Slot{kEmpty, kEmpty, 0});
    mask_ = capacity - 1;
    shift_ = 64 - std::countr_zero(capacity);
  }

  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    resize(old.size() * 2);
    for (const Slot& s : old) {
      if (s.first == kEmpty) continue;
      size_t i = index(s.first, s.second);
      while (slots_[i].first != kEmpty) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  int shift_ = 0;
  size_t size_ = 0;
};

// Holds each pair back for a few tokens between `prefetch` and `add`, so
// that the memory accesses of several pairs overlap.
class PairCounter {
 public:
  explicit PairCounter(PairTable* table) : table_(table) {}

  void push(uint32_t a, uint32_t b) {
    table_->prefetch(a, b);
    Pending& slot = ring_[next_ % kLag];
    if (next_ >= kLag) table_->add(slot.a, slot.b);
    slot = {a, b};
    ++next_;
  }

  void flush() {
    for (size_t i = next_ > kLag ? next_ - kLag : 0; i < next_; ++i) {
      table_->add(ring_[i % kLag].a, ring_[i % kLag].b);
    }
    next_ = 0;
  }

 private:
  static constexpr size_t kLag = 16;
  struct Pending {
    uint32_t a;
    uint32_t b;
  };
  PairTable* table_;
  Pending ring_[kLag];
  size_t next_ = 0;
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
  PairCounter counter(&pairs);
  uint64_t total = 0;
  bool have_prev = false;
  uint32_t prev = 0;
  for (std::string_view sentence : split_sentences(text, model)) {
    WordTokenizer tokenizer(sentence);
    std::string_view token;
    while (tokenizer.next(&token)) {
      const uint32_t id = words.add(token);
      ++total;
      if (have_prev) counter.push(prev, id);
      prev = id;
      have_prev = true;
    }
  }
  counter.flush();

  // The word filter depends on the word alone: decide it once per word.
  const std::unordered_set<std::string_view> stop_set(stop.begin(), stop.end());
  std::vector<bool> kept(words.size());
  for (uint32_t id = 0; id < kept.size(); ++id) {
    const std::string_view w = words.word(id);
    kept[id] = count_code_points(w) >= 3 && stop_set.count(w) == 0;
  }

  Collocations result;
  for (const PairTable::Slot& s : pairs.slots()) {
    if (s.first == PairTable::kEmpty) continue;
    const uint32_t a = s.first;
    const uint32_t b = s.second;
    if (!kept[a] || !kept[b]) continue;
    if (words.word(b).find(words.word(a)) != std::string_view::npos) continue;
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
  // Moving a vector keeps its buffer, so views taken now stay valid.
  result.storage = std::move(words.arena);
  result.words.reserve(words.size());
  for (uint32_t id = 0; id < words.size(); ++id) {
    const std::string_view w = words.word(id, result.storage.data());
    result.words.push_back(w);
  }
  return result;
}

Collocations find_colloc(std::string_view text) {
  const std::filesystem::path model =
      std::filesystem::path(language_data_dir()) / kSentenceModelFileName;
  return find_colloc(text, load_sentence_model(model.string()));
}

}  // namespace phrases
