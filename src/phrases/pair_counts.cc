#include "phrases/pair_counts.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <span>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/hash_mix.h"
#include "base/look_ahead.h"
#include "base/prefetch.h"
#include "phrases/second_thread.h"
#include "phrases/word_tokenizer.h"

namespace phrases {
namespace {

// Pairs are held back this many steps between the prefetch of their slot
// and their count, while tokens are counted and while tables are merged.
constexpr size_t kPairLag = 16;

// The first eight bytes of a word, zero-padded, and a hash of the whole
// word; computed once per token.
struct WordKey {
  uint64_t prefix;
  uint64_t hash;
};

// `readable` is a range that may be read past the end of `w`, which lets
// short words be loaded with one eight-byte read.
inline WordKey key_of(std::string_view w, std::string_view readable) {
  const auto at = reinterpret_cast<uintptr_t>(w.data());
  const auto begin = reinterpret_cast<uintptr_t>(readable.data());
  uint64_t prefix = 0;
  if (at >= begin && at - begin + 8 <= readable.size()) {
    std::memcpy(&prefix, w.data(), 8);
    if (w.size() < 8) prefix &= (uint64_t{1} << (8 * w.size())) - 1;
  } else {
    std::memcpy(&prefix, w.data(), w.size() < 8 ? w.size() : 8);
  }
  uint64_t h = base::hash_mix(prefix, base::fibonacci_hash(w.size()));
  for (size_t i = 8; i < w.size(); i += 8) {
    uint64_t v = 0;
    std::memcpy(&v, w.data() + i, w.size() - i < 8 ? w.size() - i : 8);
    h = base::hash_mix(h, v);
  }
  return {prefix, base::hash_finish(h)};
}

// Interns tokens as dense ids in order of first appearance and counts them.
// A slot holds a word's length, first eight bytes and count, which settle
// most lookups (English words are short) without touching anything else;
// longer words are compared in full in a compact arena of the distinct
// words.
class WordTable {
 public:
  // `expected` is a guess at the number of distinct words; the table starts
  // with room for half of them and grows as needed: growing a table of words
  // is cheap beside the pairs', and a smaller start takes less memory.
  explicit WordTable(size_t expected)
      : slots_(std::bit_ceil(std::max<size_t>(expected, 1024)),
               Slot{0, kEmpty, 0, 0}),
        mask_(slots_.size() - 1) {}

  void prefetch(const WordKey& key) const {
    base::prefetch_read(&slots_[key.hash & mask_]);
  }

  // Adds `n` occurrences of `w`, whose key is `key`; returns its id. Once
  // per token: inlined wherever it is used.
  [[gnu::always_inline]] uint32_t add(std::string_view w, const WordKey& key,
                                      uint64_t n = 1) {
    if (w.size() > UINT32_MAX) throw std::length_error("word too long");
    const uint64_t prefix = key.prefix;
    const auto size = static_cast<uint32_t>(w.size());
    for (size_t i = key.hash & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.id == kEmpty) return insert(&s, prefix, w, n);
      if (s.prefix == prefix && s.size == size &&
          (size <= 8 || word(s.id) == w)) {
        s.count += n;
        return s.id;
      }
    }
  }

  size_t size() const { return offsets_.size() - 1; }

  // The occurrences of each word, by id.
  std::vector<uint64_t> counts() const {
    std::vector<uint64_t> by_id(size());
    for (const Slot& s : slots_) {
      if (s.id != kEmpty) by_id[s.id] = s.count;
    }
    return by_id;
  }
  std::string_view word(uint32_t id) const {
    return std::string_view(arena_.data() + offsets_[id],
                            offsets_[id + 1] - offsets_[id]);
  }

  // Moves the words and their counts into `*out`; the table is spent.
  void take(TokenCounts* out) {
    out->counts = counts();
    out->arena = std::move(arena_);
    out->offsets = std::move(offsets_);
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  // A word's count sits in its slot, which the lookup has fetched already.
  struct Slot {
    uint64_t prefix;
    uint32_t id;
    uint32_t size;
    uint64_t count;
  };
  using Slots = std::vector<Slot, base::HugePageAllocator<Slot>>;

  uint32_t insert(Slot* s, uint64_t prefix, std::string_view w, uint64_t n) {
    if (size() >= kEmpty - 1) {
      throw std::length_error("too many distinct words");
    }
    const auto id = static_cast<uint32_t>(size());
    *s = {prefix, id, static_cast<uint32_t>(w.size()), n};
    arena_.insert(arena_.end(), w.begin(), w.end());
    offsets_.push_back(arena_.size());
    if (size() * 2 > slots_.size()) grow();
    return id;
  }

  void grow() {
    Slots old(slots_.size() * 2, Slot{0, kEmpty, 0, 0});
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.id == kEmpty) continue;
      const std::string_view w = word(s.id);
      size_t i = key_of(w, w).hash & mask_;
      while (slots_[i].id != kEmpty) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  Slots slots_;
  size_t mask_;
  std::vector<char> arena_;
  std::vector<uint64_t> offsets_ = {0};  // word i: arena_[offsets_[i]..[i + 1]]
};

// Counts of adjacent (first, second) id pairs in a flat open-addressing table
// of 12-byte slots. Most of the run's time goes into these counts on large
// texts, and nearly every slot access misses the cache, so callers announce a
// pair with `prefetch` some time before they `add` it.
class PairTable {
 public:
  using Slot = PairCount;
  static constexpr uint32_t kEmpty = UINT32_MAX;  // never a word id

  // `expected` is a guess at the number of distinct pairs.
  explicit PairTable(size_t expected) {
    resize(std::bit_ceil(std::max<size_t>(expected * 4 / 3 + 1, 4096)));
  }

  void prefetch(uint32_t a, uint32_t b) const {
    base::prefetch_write(&slots_[index(a, b)]);
  }

  void add(uint32_t a, uint32_t b, uint32_t n = 1) {
    for (size_t i = index(a, b);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.first == a && s.second == b) return add_count(&s, n);
      if (s.first == kEmpty) {
        s = {a, b, n};
        // Keep the load at or below 3/4: short probes, modest memory.
        if (++size_ * 4 > slots_.size() * 3) grow();
        return;
      }
    }
  }

  // Adds `more`, distinct pairs by this table's word ids; `more` is spent.
  // The pairs this table holds already only add to its counts. When the
  // new ones would make it grow, the table is laid flat instead, its pairs
  // and the new ones one after another in its own block: growing would hold
  // the old block, one twice its size and `more` at once, the peak of a run.
  void absorb(PairCounts* more) {
    if (flat_) rebuild();
    const size_t fresh = add_known(more);
    more->resize(fresh);
    if ((size_ + fresh) * 4 <= slots_.size() * 3) {
      add_each(*more);
    } else {
      std::erase_if(slots_, [](const Slot& s) { return s.first == kEmpty; });
      slots_.reserve(size_ + fresh);  // no more than it needs
      slots_.insert(slots_.end(), more->begin(), more->end());
      size_ = slots_.size();
      flat_ = true;
    }
    PairCounts().swap(*more);
  }

  // Adds `n` to the count of the pair (`a`, `b`), which may be new; unlike
  // `add`, also once the table has been laid flat.
  void add_once(uint32_t a, uint32_t b, uint32_t n) {
    if (flat_) rebuild();
    add(a, b, n);
  }

  // Moves the counted pairs into `*out`; the table is spent.
  void take(PairCounts* out) {
    if (!flat_) {
      std::erase_if(slots_, [](const Slot& s) { return s.first == kEmpty; });
    }
    *out = std::move(slots_);
  }

 private:
  static void add_count(Slot* s, uint32_t n) {
    if (s->count > UINT32_MAX - n) {
      throw std::length_error("pair count overflow");
    }
    s->count += n;
  }

  // Adds to the counts here those of the pairs of `more` this table holds,
  // and moves the others to the front of `more`; returns how many they are.
  // Two threads take a half of `more` each: they write only the counts of
  // the pairs they find, and no pair is in both halves.
  size_t add_known(PairCounts* more) {
    const std::span<Slot> all(*more);
    const std::span<Slot> first = all.first(all.size() / 2);
    const std::span<Slot> second = all.subspan(all.size() / 2);
    size_t fresh_first = 0;
    size_t fresh_second = 0;
    std::exception_ptr failure;
    {
      const std::jthread helper = run_beside(all.size(), [&] {
        try {
          fresh_second = keep_unknown(second);
        } catch (...) {
          failure = std::current_exception();
        }
      });
      fresh_first = keep_unknown(first);
    }
    if (failure) std::rethrow_exception(failure);
    std::memmove(first.data() + fresh_first, second.data(),
                 fresh_second * sizeof(Slot));
    return fresh_first + fresh_second;
  }

  // Adds the counts of the pairs of `pairs` this table holds; moves the
  // others to the front of `pairs` and returns how many they are.
  size_t keep_unknown(std::span<Slot> pairs) {
    size_t fresh = 0;
    find_each(pairs, [this, pairs, &fresh](const Slot& p, Slot* s) {
      if (s == nullptr) {
        pairs[fresh++] = p;
      } else {
        add_count(s, p.count);
      }
    });
    return fresh;
  }

  // Hands each pair of `pairs` to `found` with its slot here, or with null
  // when the table does not hold it; slots are fetched a few pairs ahead.
  template <typename Found>
  void find_each(std::span<const Slot> pairs, const Found& found) {
    base::LookAhead<Slot, kPairLag> ahead;
    const auto look_up = [this, &found](const Slot& p) {
      for (size_t i = index(p.first, p.second);; i = (i + 1) & mask_) {
        Slot& s = slots_[i];
        if (s.first == p.first && s.second == p.second) return found(p, &s);
        if (s.first == kEmpty) return found(p, nullptr);
      }
    };
    for (const Slot& p : pairs) {
      prefetch(p.first, p.second);
      ahead.push(look_up) = p;
    }
    ahead.flush(look_up);
  }

  // Adds each of `pairs`, slots fetched a few pairs ahead.
  void add_each(const PairCounts& pairs) {
    base::LookAhead<Slot, kPairLag> ahead;
    const auto add_one = [this](const Slot& p) {
      add(p.first, p.second, p.count);
    };
    for (const Slot& p : pairs) {
      prefetch(p.first, p.second);
      ahead.push(add_one) = p;
    }
    ahead.flush(add_one);
  }

  // Makes a table again of the pairs laid flat.
  void rebuild() {
    PairCounts pairs;
    pairs.swap(slots_);
    resize(std::bit_ceil(std::max<size_t>(pairs.size() * 4 / 3 + 1, 4096)));
    for (const Slot& s : pairs) place(s);
    flat_ = false;
  }

  void place(const Slot& s) {
    size_t i = index(s.first, s.second);
    while (slots_[i].first != kEmpty) i = (i + 1) & mask_;
    slots_[i] = s;
  }

  size_t index(uint32_t a, uint32_t b) const {
    return base::fibonacci_hash(uint64_t{a} << 32 | b) >> shift_;
  }

  void resize(size_t capacity) {
    slots_.assign(capacity, Slot{kEmpty, kEmpty, 0});
    mask_ = capacity - 1;
    shift_ = 64 - std::countr_zero(capacity);
  }

  void grow() {
    PairCounts old;
    old.swap(slots_);
    resize(old.size() * 2);
    for (const Slot& s : old) {
      if (s.first != kEmpty) place(s);
    }
  }

  PairCounts slots_;
  size_t mask_ = 0;
  int shift_ = 0;
  size_t size_ = 0;
  bool flat_ = false;  // `slots_` holds the pairs one after another
};

// Counts tokens and adjacent pairs. Both tables are larger than the caches
// on big texts, so each token and each pair is held back for a few steps
// between the prefetch of its slot and its count: the memory accesses of
// several of them then overlap instead of following one another.
class Counter {
 public:
  Counter(WordTable* words, PairTable* pairs)
      : words_(words), pair_table_(pairs) {}

  // The tokens pushed until the next `drain` are views into `text`, apart
  // from a few static ones.
  void read_from(std::string_view text) { text_ = text; }

  // `joined`: the token may pair with the one before it.
  void push(std::string_view token, bool joined = true) {
    const WordKey key = key_of(token, text_);
    words_->prefetch(key);
    tokens_.push([this](const Pending& p) { count(p); }) = {token, key, joined};
  }

  // Counts the tokens still held back, so that their text may go.
  void drain() {
    total_ += tokens_.pushed();
    tokens_.flush([this](const Pending& p) { count(p); });
  }

  // Counts everything still held back, pairs too.
  void finish() {
    drain();
    pairs_.flush([this](const Ids& p) { add_pair(p); });
  }

  // Goes on after the tokens `next` counted apart, whose word ids are
  // `ids` here: the last of them is the one a pair starts with now.
  void follow(const Counter& next, const std::vector<uint32_t>& ids) {
    total_ += next.total_;
    if (!next.have_prev_) return;
    if (!have_prev_) first_ = ids[next.first_];
    prev_ = ids[next.prev_];
    have_prev_ = true;
  }

  uint64_t total() const { return total_; }
  bool any() const { return have_prev_; }
  uint32_t first() const { return first_; }  // once `any`
  uint32_t last() const { return prev_; }    // once `any`

 private:
  // Tokens are held back this many steps after their prefetch.
  static constexpr size_t kTokenLag = 8;
  struct Pending {
    std::string_view token;
    WordKey key;
    bool joined;
  };
  struct Ids {
    uint32_t a;
    uint32_t b;
  };

  void count(const Pending& p) {
    const uint32_t id = words_->add(p.token, p.key);
    if (!have_prev_) {
      first_ = id;
      have_prev_ = true;
    } else if (p.joined) {
      pair_table_->prefetch(prev_, id);
      pairs_.push([this](const Ids& q) { add_pair(q); }) = {prev_, id};
    }
    prev_ = id;
  }

  void add_pair(const Ids& p) { pair_table_->add(p.a, p.b); }

  std::string_view text_;
  WordTable* words_;
  PairTable* pair_table_;
  base::LookAhead<Pending, kTokenLag> tokens_;
  base::LookAhead<Ids, kPairLag> pairs_;
  uint64_t total_ = 0;
  bool have_prev_ = false;
  uint32_t first_ = 0;
  uint32_t prev_ = 0;
};

// Pushes the tokens of `text`, each marked as joined to the one before it
// unless a gap of more than one byte lies between the words they come from.
// Words are views into `text`, so the gap is a difference of pointers, and
// it is measured across sentence ends too.
void push_adjacent(std::string_view text, const SentenceModel& model,
                   Counter* counter) {
  const char* word_begin = nullptr;
  const char* word_end = text.data();
  for (std::string_view sentence : split_sentences(text, model)) {
    WordTokenizer tokenizer(sentence);
    std::string_view token;
    while (tokenizer.next(&token)) {
      const std::string_view word = tokenizer.word();
      bool joined = true;
      if (word.data() != word_begin) {  // the first token of a new word
        joined = word.data() - word_end <= 1;
        word_begin = word.data();
        word_end = word.data() + word.size();
      }
      counter->push(token, joined);
    }
  }
}

}  // namespace

TokenCounts count_tokens(std::string_view text, const SentenceModel& model,
                         bool adjacent_only) {
  // Documentation prose of n bytes has roughly n/1300 distinct words and
  // n/75 distinct pairs; starting near there saves most regrowth without
  // reserving much that goes unused.
  WordTable words(text.size() / 1300);
  PairTable pairs(text.size() / 75);
  Counter counter(&words, &pairs);
  counter.read_from(text);
  if (adjacent_only) {
    push_adjacent(text, model, &counter);
  } else {
    for (std::string_view sentence : split_sentences(text, model)) {
      WordTokenizer tokenizer(sentence);
      std::string_view token;
      while (tokenizer.next(&token)) counter.push(token);
    }
  }
  counter.finish();
  TokenCounts result;
  result.total = counter.total();
  words.take(&result);
  pairs.take(&result.pairs);
  return result;
}

struct CleanedTextCounter::State {
  State(size_t expected_size, bool adjacent)
      : words(expected_size / 1300),
        pairs(expected_size / 75),
        adjacent_only(adjacent) {}

  WordTable words;
  PairTable pairs;
  Counter counter{&words, &pairs};
  CleanedTokenizer tokenizer;
  bool adjacent_only;
};

CleanedTextCounter::CleanedTextCounter(size_t expected_size, bool adjacent_only)
    : state_(std::make_unique<State>(expected_size, adjacent_only)) {}
CleanedTextCounter::CleanedTextCounter(CleanedTextCounter&&) noexcept = default;
CleanedTextCounter& CleanedTextCounter::operator=(
    CleanedTextCounter&&) noexcept = default;
CleanedTextCounter::~CleanedTextCounter() = default;

void CleanedTextCounter::add(std::string_view text) {
  State& s = *state_;
  s.counter.read_from(text);
  if (s.adjacent_only) {
    s.tokenizer.tokenize(text, [&s](std::string_view token, bool joined) {
      s.counter.push(token, joined);
    });
  } else {
    s.tokenizer.tokenize(
        text, [&s](std::string_view token, bool) { s.counter.push(token); });
  }
  s.counter.drain();
}

void CleanedTextCounter::append(CleanedTextCounter&& next) {
  State& a = *state_;
  State& b = *next.state_;
  a.counter.finish();
  b.counter.finish();
  // New words of `b` get ids after those of `a`, in `b`'s order.
  const std::vector<uint64_t> counts = b.words.counts();
  std::vector<uint32_t> ids(counts.size());
  for (uint32_t id = 0; id < ids.size(); ++id) {
    const std::string_view w = b.words.word(id);
    ids[id] = a.words.add(w, key_of(w, w), counts[id]);
  }
  if (a.counter.any() && b.counter.any() &&
      (!a.adjacent_only ||
       a.tokenizer.trailing_spaces() + b.tokenizer.leading_spaces() <= 1)) {
    a.pairs.add_once(a.counter.last(), ids[b.counter.first()], 1);
  }
  PairCounts pairs;
  b.pairs.take(&pairs);
  for (PairCount& p : pairs) p = {ids[p.first], ids[p.second], p.count};
  a.pairs.absorb(&pairs);
  a.counter.follow(b.counter, ids);
  a.tokenizer.follow_with(b.tokenizer);
  next.state_.reset();
}

TokenCounts CleanedTextCounter::take() {
  State& s = *state_;
  s.counter.finish();
  TokenCounts result;
  result.total = s.counter.total();
  s.words.take(&result);
  s.pairs.take(&result.pairs);
  state_.reset();
  return result;
}

}  // namespace phrases
