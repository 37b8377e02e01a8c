#include "chains/interner.h"

#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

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

size_t Interner::slot_of(std::string_view text, uint64_t h) const {
  const size_t mask = slots_.size() - 1;
  const auto tag = static_cast<uint32_t>(h >> 32);
  size_t i = h & mask;
  for (; slots_[i].entry != 0; i = (i + 1) & mask) {
    if (slots_[i].tag == tag && text_at(slots_[i].entry) == text) break;
  }
  return i;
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
  slots_[i] = {static_cast<uint32_t>(h >> 32), entry};
  if (entries_.size() * 2 > slots_.size()) grow();
  return next;
}

std::optional<uint32_t> Interner::find(std::string_view text,
                                       uint64_t h) const {
  const size_t i = slot_of(text, h);
  if (slots_[i].entry == 0) return std::nullopt;
  return static_cast<uint32_t>(arena_[slots_[i].entry]);
}

void Interner::prefetch_entry(uint64_t h) const {
  const size_t mask = slots_.size() - 1;
  const auto tag = static_cast<uint32_t>(h >> 32);
  for (size_t i = h & mask; slots_[i].entry != 0; i = (i + 1) & mask) {
    if (slots_[i].tag == tag) {
      __builtin_prefetch(&arena_[slots_[i].entry]);
      return;
    }
  }
}

// The slots keep only half of each hash, so the texts are hashed again.
void Interner::grow() {
  slots_.assign(slots_.size() * 2, Slot{0, 0});
  const size_t mask = slots_.size() - 1;
  for (const uint32_t entry : entries_) {
    const uint64_t h = hash(text_at(entry));
    size_t i = h & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = {static_cast<uint32_t>(h >> 32), entry};
  }
}

}  // namespace chains
