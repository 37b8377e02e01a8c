#include "phrases/corpus_counts.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "base/utf8.h"
#include "phrases/clean.h"

namespace phrases {
namespace {

constexpr uint64_t kToTheEnd = UINT64_MAX;
constexpr size_t kNoPart = SIZE_MAX;

// Beyond a few parts, the tables of every part cost more memory, and the
// merging, which runs on one thread, more time than the threads save.
constexpr size_t kMostThreads = 4;

// The tables are first sized for this much text at most: distinct words and
// pairs grow ever slower than the text, so a larger guess would reserve much
// that goes unused; the tables grow as needed.
constexpr uint64_t kMostExpected = uint64_t{128} << 20;

// One stretch of the file, from `begin` to `end` (kToTheEnd: to the end of
// the file, however long it has grown).
struct Part {
  uint64_t begin;
  uint64_t end;
};

// The first offset at or after `from` where the file may be cut (see
// `is_clean_cut`), or `size` when there is none.
uint64_t next_cut(const base::InputFile& corpus, uint64_t from, uint64_t size) {
  std::vector<char> window(64 * 1024);
  for (uint64_t at = from - 1; at + 1 < size;) {  // `at`: the byte before
    const size_t got = corpus.read_at(at, window.data(), window.size());
    for (size_t p = 1; p < got; ++p) {
      if (is_clean_cut(window.data(), p)) return at + p;
    }
    if (got < 2) break;
    at += got - 1;
  }
  return size;
}

// Stretches of about equal size, cut where cleaning them apart changes
// nothing.
std::vector<Part> plan_parts(const base::InputFile& corpus,
                             const CorpusPass& pass) {
  const std::optional<uint64_t> size = corpus.regular_size();
  size_t threads = pass.threads;
  if (threads == 0) {
    threads =
        std::min<size_t>(std::thread::hardware_concurrency(), kMostThreads);
  }
  std::vector<Part> plan;
  uint64_t begin = 0;
  const uint64_t most = size ? *size / std::max<size_t>(pass.min_part_size, 1)
                             : 1;  // a pipe is read in sequence
  const uint64_t parts =
      std::clamp<uint64_t>(threads, 1, std::max<uint64_t>(most, 1));
  for (uint64_t k = 1; k < parts; ++k) {
    const uint64_t end =
        next_cut(corpus, std::max(*size / parts * k, begin + 1), *size);
    if (end >= *size) break;
    plan.push_back({begin, end});
    begin = end;
  }
  plan.push_back({begin, kToTheEnd});
  return plan;
}

// What a thread found in its part.
struct PartResult {
  std::optional<CleanedTextCounter> counter;
  std::optional<uint64_t> bad_offset;
  std::exception_ptr error;
};

// Parts that failed tell the later ones, whose counts are then of no use.
class FirstFailure {
 public:
  void report(size_t part) {
    size_t seen = first_.load();
    while (part < seen && !first_.compare_exchange_weak(seen, part)) {
    }
  }
  bool before(size_t part) const { return first_.load() < part; }

 private:
  std::atomic<size_t> first_{kNoPart};
};

// The first offset from 1 to `size - 1` where the `size` bytes at `text` may
// be cut (see `is_clean_cut`), or 0 when there is none.
size_t first_clean_cut(const char* text, size_t size) {
  for (size_t p = 1; p < size; ++p) {
    if (is_clean_cut(text, p)) return p;
  }
  return 0;
}

// What became of a stretch too long to hold a word worth listing.
enum class PassedOver { kReadOn, kDone, kNotUtf8 };

// Reads the part `part` a block at a time, positioned or, for a pipe, in
// sequence; cleans each block up to its last place to cut it and counts it,
// and keeps the rest for the next block. A stretch of more than
// `kLongestStretch` bytes with no place to cut it is passed over unread but
// for its UTF-8, as if cleaning had removed it, so that no such stretch is
// ever held whole.
class PartReader {
 public:
  PartReader(base::InputFile* corpus, bool positioned, const CorpusPass& pass)
      : corpus_(corpus), positioned_(positioned), pass_(pass) {}

  void run(size_t index, Part part, size_t expected_size,
           FirstFailure* failures, PartResult* result) {
    CleanedTextCounter& counter =
        result->counter.emplace(expected_size, pass_.adjacent_only);
    std::vector<char> buf(first_block_size(part));
    size_t held = 0;  // bytes at the front of `buf` still to be cleaned
    for (uint64_t offset = part.begin;;) {  // of `buf[0]` in the file
      if (failures->before(index)) return;
      if (held == buf.size()) buf.resize(buf.size() * 2);
      const size_t want = static_cast<size_t>(
          std::min<uint64_t>(buf.size() - held, part.end - (offset + held)));
      const size_t got = read(offset + held, buf.data() + held, want);
      const size_t len = held + got;
      const bool last = got < want || offset + len == part.end;
      if (skipping_ || len > kLongestStretch) {
        const PassedOver over =
            pass_over(buf.data(), len, last, &held, &offset, &counter, result);
        if (over == PassedOver::kNotUtf8) failures->report(index);
        if (over != PassedOver::kReadOn) return;
        if (skipping_ || held < len) continue;
      }
      const size_t cut = last ? len : clean_cut(buf.data(), len);
      held = len;
      if (cut == 0 && !last) continue;  // one long line: read on
      size_t size = cut;
      size_t bad = 0;
      if (!clean_corpus(buf.data(), &size, &bad)) {
        result->bad_offset = offset + bad;
        failures->report(index);
        return;
      }
      counter.add(std::string_view(buf.data(), size));
      if (last) return;
      held = len - cut;
      std::memmove(buf.data(), buf.data() + cut, held);
      offset += cut;
    }
  }

 private:
  // A stretch this long with no space or line end is no prose: a base64
  // blob, a minified file. Words in it joined only by hyphens or
  // apostrophes are lost with it.
  static constexpr size_t kLongestStretch = size_t{1} << 20;

  // Passes over the stretch at the front of the `len` bytes at `buf` if it
  // is too long: up to its end, or while it goes on, all but the few bytes
  // the next block needs to find its end and to check its UTF-8. What is
  // left is moved to the front; `*held` is its size.
  PassedOver pass_over(char* buf, size_t len, bool last, size_t* held,
                       uint64_t* offset, CleanedTextCounter* counter,
                       PartResult* result) {
    const size_t first = first_clean_cut(buf, len);
    const size_t end = first != 0 ? first : len;
    *held = len;
    if (!skipping_ && end <= kLongestStretch) return PassedOver::kReadOn;
    const size_t bad = base::find_invalid_utf8(
        std::string_view(buf + checked_, end - checked_));
    const bool ends = first != 0 || last;
    size_t keep = 0;
    if (!ends) {
      // A character may go on in the next block, and so may the stretch.
      keep = bad == std::string_view::npos ? 1 : end - checked_ - bad;
    }
    if (bad != std::string_view::npos && (ends || keep > 3)) {
      result->bad_offset = *offset + checked_ + bad;
      return PassedOver::kNotUtf8;
    }
    skipping_ = !ends;
    checked_ = !ends && bad == std::string_view::npos ? keep : 0;
    if (ends) counter->add(" ");  // as cleaning leaves for what it removes
    if (first == 0 && last) return PassedOver::kDone;
    const size_t from = ends ? first : len - keep;
    *held = len - from;
    std::memmove(buf, buf + from, *held);
    *offset += from;
    return PassedOver::kReadOn;
  }

  // No larger than a stretch passed over, so that a stretch too long is
  // always the first of the block; no larger than a part of a regular file
  // (and a byte to find its end), so that a small corpus fills no block of
  // a megabyte first.
  size_t first_block_size(Part part) const {
    const size_t block =
        std::clamp<size_t>(pass_.block_size, 2, kLongestStretch);
    const uint64_t end = part.end != kToTheEnd || !positioned_
                             ? part.end
                             : corpus_->regular_size().value_or(kToTheEnd);
    if (end == kToTheEnd || end < part.begin) return block;
    return static_cast<size_t>(
        std::clamp<uint64_t>(end - part.begin + 1, 2, block));
  }

  size_t read(uint64_t offset, char* buf, size_t size) {
    if (size == 0) return 0;
    return positioned_ ? corpus_->read_at(offset, buf, size)
                       : corpus_->read(buf, size);
  }

  base::InputFile* corpus_;
  bool positioned_;
  const CorpusPass& pass_;
  // Whether the bytes at the front of the block go on a stretch being
  // passed over, and how many of them are known to be UTF-8.
  bool skipping_ = false;
  size_t checked_ = 0;
};

}  // namespace

bool count_corpus(base::InputFile* corpus, const CorpusPass& pass,
                  TokenCounts* counts, size_t* bad_offset) {
  const std::vector<Part> plan = plan_parts(*corpus, pass);
  const bool positioned = corpus->regular_size().has_value();
  const uint64_t size = corpus->regular_size().value_or(0);
  std::vector<PartResult> results(plan.size());
  FirstFailure failures;
  // A part holds most of the distinct pairs of the whole text, and the
  // first takes in the others: each is sized as for the whole, so that none
  // has to grow.
  const auto expected = static_cast<size_t>(std::min(size, kMostExpected));
  const auto run = [&](size_t k) {
    try {
      PartReader(corpus, positioned, pass)
          .run(k, plan[k], expected, &failures, &results[k]);
    } catch (...) {
      results[k].error = std::current_exception();
      failures.report(k);
    }
  };
  {
    std::vector<std::jthread> threads;  // joined when leaving, come what may
    for (size_t k = 1; k < plan.size(); ++k) threads.emplace_back(run, k);
    run(0);
  }
  for (PartResult& r : results) {
    if (r.error) std::rethrow_exception(r.error);
    if (r.bad_offset) {
      *bad_offset = static_cast<size_t>(*r.bad_offset);
      return false;
    }
    if (&r != &results[0]) results[0].counter->append(std::move(*r.counter));
  }
  *counts = results[0].counter->take();
  return true;
}

}  // namespace phrases
