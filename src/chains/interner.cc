#include "chains/interner.h"

#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

#include "base/prefetch.h"

namespace chains {

uint64_t Interner::hash(std::string_view text) {
  return std::hash<std::string_view>()(text);
}

std::string_view Interner::text_at(uint32_t entry) const {
  const uint64_t head = arena_[entry];
  // An empty text's bytes would start one past the arena's end.
  return {reinterpret_cast<const char*>(arena_.data() + entry + 1),
          static_cast<size_t>(head >> 32)};
}

// Inlined into each caller, so that the match is not a call per slot.
template <typename Match>
[[gnu::always_inline]] inline size_t Interner::probe(uint64_t h,
                                                     Match match) const {
  const size_t mask = slots_.size() - 1;
  size_t i = h & mask;
  while (slots_[i].entry != 0 && !match(slots_[i])) i = (i + 1) & mask;
  return i;
}

size_t Interner::slot_of(std::string_view text, uint64_t h) const {
  const uint32_t tag = tag_of(h);
  return probe(h, [&](const Slot& s) {
    return s.tag == tag && text_at(s.entry) == text;
  });
}

uint32_t Interner::add_entry(std::string_view text, uint32_t id) {
  const size_t words = 1 + (text.size() + 7) / 8;
  const size_t entry = arena_.size();
  if (entry + words > std::numeric_limits<uint32_t>::max() ||
      text.size() > std::numeric_limits<uint32_t>::max()) {
    throw std::length_error("more distinct text than 32 GB to keep apart");
  }
  arena_.resize(entry + words);
  arena_[entry] = uint64_t{text.size()} << 32 | id;
  if (!text.empty()) std::memcpy(&arena_[entry + 1], text.data(), text.size());
  return static_cast<uint32_t>(entry);
}

uint32_t Interner::id(std::string_view text, uint64_t h) {
  const size_t i = slot_of(text, h);
  if (slots_[i].entry != 0) {
    return static_cast<uint32_t>(arena_[slots_[i].entry]);
  }
  const auto next = static_cast<uint32_t>(entries_.size());
  const uint32_t entry = add_entry(text, next);
  entries_.push_back(entry);
  slots_[i] = {tag_of(h), entry};
  if (entries_.size() * 2 > slots_.size()) grow();
  return next;
}

std::optional<uint32_t> Interner::find(std::string_view text,
                                       uint64_t h) const {
  const size_t i = slot_of(text, h);
  if (slots_[i].entry == 0) return std::nullopt;
  return static_cast<uint32_t>(arena_[slots_[i].entry]);
}

// The first slot with the tag most likely holds the text; the text is not
// compared, as the point is not to wait for it.
void Interner::prefetch_entry(uint64_t h) const {
  const uint32_t tag = tag_of(h);
  const Slot& s = slots_[probe(h, [&](const Slot& t) { return t.tag == tag; })];
  if (s.entry != 0) base::prefetch_read(&arena_[s.entry]);
}

// The slots keep only half of each hash, so the texts are hashed again.
void Interner::grow() {
  slots_.assign(slots_.size() * 2, Slot{0, 0});
  for (const uint32_t entry : entries_) {
    const uint64_t h = hash(text_at(entry));
    slots_[probe(h, [](const Slot&) { return false; })] = {tag_of(h), entry};
  }
}

}  // namespace chains
